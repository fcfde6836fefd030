#pragma once
// Draws a DrawList with an SDL renderer: the window's (hardware or software) or the offscreen
// surface's (software, no display needed). Both go through the same code, mapped through a
// Letterbox, so the window shows what a screenshot shows. Textures are uploaded on first use
// and forgotten when the texture dies; text lines are rasterised at the device's pixel size so
// they stay crisp at any window size.
//
// Without a graphics card (the offscreen surface, the window's software renderer) sprites are
// drawn by SoftwareSprites straight into the surface, and SDL draws the rest (text, lines,
// rectangles, rotated sprites) in between: that makes a busy frame a fraction of SDL's own
// cost. Plain drawing (one SDL call per command, as SDL draws them alone) is kept as the
// reference that benchmarks and picture tests compare with.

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

class SoftwareSprites;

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
    // Draws every command with SDL's own calls (see above); off by default.
    void SetPlainDrawing(bool plain) { plain_ = plain; }
    bool PlainDrawing() const { return plain_; }
    // Bytes of the software path's sprite variants (bounded; 0 with a graphics card).
    size_t SpriteCacheBytes() const;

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
    // The surface sprites are drawn into directly this frame, or null (SDL draws them).
    SDL_Surface* DirectSurface() const;
    // SDL queues what it is asked to draw: it must be done before pixels are written directly.
    void FlushSdl();
    static bool IsAdditiveRun(const DrawCommand& c);
    // Draws the additive sprites from `first` on that share its clip; answers where they end.
    size_t DrawAdditiveRun(const std::vector<DrawCommand>& commands, size_t first);

    SDL_Renderer* renderer_ = nullptr;
    bool ownsRenderer_ = false;
    SDL_Surface* surface_ = nullptr;
    Letterbox letterbox_;
    std::unordered_map<uint64_t, Uploaded> textures_;
    std::unordered_map<std::string, TextLine> lines_;
    std::unordered_map<std::string, Scaled> scaled_;
    bool software_ = false;
    bool plain_ = false;
    uint64_t drawCount_ = 0;
    std::unique_ptr<SoftwareSprites> sprites_;
    SDL_Surface* direct_ = nullptr;  // this frame's, see DirectSurface
    bool sdlPending_ = false;
    std::vector<uint32_t> runOrder_;
    int clip_[4] = {0, 0, 0, 0};  // the device clip rectangle last set (x, y, w, h)
};

}  // namespace engine
