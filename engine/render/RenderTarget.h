#pragma once
// Draws a DrawList with an SDL renderer: the window's (hardware or software) or the offscreen
// surface's (software, no display needed). Both go through the same code, mapped through a
// Letterbox, so the window shows what a screenshot shows. Textures are uploaded on first use
// and forgotten when the texture dies; text lines are rasterised at the device's pixel size so
// they stay crisp at any window size.
//
// Without a graphics card (the offscreen surface, the window's software renderer) the frame is
// drawn straight into the surface: sprites, text and filled rectangles by SoftwareSprites, lines
// by a software renderer of each band's own, in horizontal bands on the BandPool's threads;
// only what neither draws (rotated or flipped sprites) is left to SDL, in list order between
// the bands' runs. That makes a busy frame a fraction of SDL's own cost. Plain drawing (one SDL
// call per command, as SDL draws them alone) is kept as the reference that benchmarks and
// picture tests compare with.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/io/Result.h"
#include "engine/render/DrawList.h"
#include "engine/render/Letterbox.h"

struct SDL_Color;
struct SDL_FRect;
struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;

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
    // Threads that draw the bands of a frame straight into the surface (at most the shared
    // pool's; 1 draws them all on the calling thread). The picture is the same with any number.
    void SetDrawThreads(int threads) { threads_ = threads; }

  private:
    RenderTarget();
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
        std::shared_ptr<Texture> picture;  // white text, straight alpha
        SDL_Texture* texture = nullptr;    // the picture uploaded, when SDL draws it
        int w = 0;
        int h = 0;
        uint64_t lastUsed = 0;
    };
    // The direct path's steps (one thing to draw each, in list order) and bands of rows.
    struct Step;
    struct Band;
    SDL_Texture* Upload(const std::shared_ptr<const Texture>& texture);
    SDL_Texture* ScaledCopy(const std::shared_ptr<const Texture>& texture, RectInt source, int w,
                            int h);
    TextLine* Line(const std::string& font, int pixelSize, const std::string& text);
    SDL_Rect DeviceClip(const DrawCommand& c) const;
    void ApplyClip(const DrawCommand& c);
    void DrawCommandWithSdl(const DrawList& list, const DrawCommand& c);
    void DrawSprite(const DrawCommand& c);
    void DrawRect(const DrawCommand& c, bool filled);
    void DrawText(const DrawList& list, const DrawCommand& c);
    void DrawLine(const DrawCommand& c);
    void Purge();
    // The surface drawn into directly this frame, or null (SDL draws everything).
    SDL_Surface* DirectSurface() const;
    // SDL queues what it is asked to draw: it must be done before pixels are written directly.
    void FlushSdl();

    // The direct path: the list planned into steps, then drawn band by band.
    void DrawDirect(const DrawList& list);
    void PlanCommand(const DrawList& list, uint32_t index);
    bool PlanText(const DrawList& list, const DrawCommand& c, const SDL_Rect& clip);
    void PlanRects(const SDL_FRect* rects, int count, const SDL_Rect& clip, SDL_Color colour);
    // Device rectangle and letterbox placement of a sprite, as both paths round it.
    void SpriteRect(const DrawCommand& c, SDL_Rect& at) const;
    // The quad of a line in device pixels.
    void LineQuad(const DrawCommand& c, SDL_Vertex* v, bool& drawn) const;
    void PrepareBands(bool withRenderers);
    void FreeBands();
    void DrawBand(Band& band, size_t first, size_t end);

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
    int clip_[4] = {0, 0, 0, 0};  // the device clip rectangle last set (x, y, w, h)
    std::vector<Step> steps_;
    std::vector<Band> bands_;
    // What the bands' views were made for: pixels, pitch and size of the surface.
    void* bandPixels_ = nullptr;
    int bandPitch_ = 0;
    int bandWidth_ = 0;
    int bandHeight_ = 0;
    int threads_ = 0;  // 0: as many as the shared pool has
};

}  // namespace engine
