#pragma once
// Draws a DrawList with an SDL renderer: the window's (hardware or software) or the offscreen
// surface's (software, no display needed). Both go through the same code, mapped through a
// Letterbox, so the window shows what a screenshot shows. Textures are uploaded on first use
// and forgotten when the texture dies; text lines are rasterised at the device's pixel size so
// they stay crisp at any window size.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/io/Result.h"
#include "engine/render/DrawList.h"
#include "engine/render/Letterbox.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

class RenderTarget {
  public:
    // A 1080 x 1920 surface of its own.
    static Result<std::unique_ptr<RenderTarget>> CreateOffscreen();
    // Draws through a renderer someone else owns (the window).
    static std::unique_ptr<RenderTarget> ForRenderer(SDL_Renderer* renderer);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Clears the output (bars black), fills the screen with the list's background and draws
    // every command in list order (sort the list first).
    void Draw(const DrawList& list);
    const Letterbox& CurrentLetterbox() const { return letterbox_; }

    // Offscreen only: the surface, a pixel of it (logical coordinates) and a PNG of it.
    SDL_Surface* Surface() const { return surface_; }
    Color PixelAt(int logicalX, int logicalY) const;
    Status SavePng(const std::string& path) const;

    size_t UploadedTextureCount() const { return textures_.size(); }
    bool IsSoftware() const { return software_; }

  private:
    RenderTarget() = default;
    struct Uploaded {
        SDL_Texture* texture = nullptr;
        std::weak_ptr<const Texture> source;
    };
    // A texture already scaled to the size it is drawn at: the software renderer blits
    // unscaled pictures far faster than it scales them, and a frame draws the same block or
    // particle at the same few sizes again and again.
    struct Scaled {
        SDL_Texture* texture = nullptr;
        std::weak_ptr<const Texture> source;
        uint64_t lastUsed = 0;
    };
    struct TextLine {
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
        uint64_t lastUsed = 0;
    };
    SDL_Texture* Upload(const std::shared_ptr<const Texture>& texture);
    SDL_Texture* ScaledCopy(const std::shared_ptr<const Texture>& texture, RectInt source, int w,
                            int h);
    TextLine* Line(const std::string& font, int pixelSize, const std::string& text);
    void ApplyClip(const DrawCommand& c);
    void DrawSprite(const DrawCommand& c);
    void DrawRect(const DrawCommand& c, bool filled);
    void DrawText(const DrawList& list, const DrawCommand& c);
    void DrawLine(const DrawCommand& c);
    void Purge();

    SDL_Renderer* renderer_ = nullptr;
    bool ownsRenderer_ = false;
    SDL_Surface* surface_ = nullptr;
    Letterbox letterbox_;
    std::unordered_map<uint64_t, Uploaded> textures_;
    std::unordered_map<std::string, TextLine> lines_;
    std::unordered_map<std::string, Scaled> scaled_;
    bool software_ = false;
    uint64_t drawCount_ = 0;
};

}  // namespace engine
