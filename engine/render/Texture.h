#pragma once
// Textures (decoded RGBA pixels) and sprites (a rectangle of a texture with a pivot and a
// pixels-per-unit scale). Both are immutable once made and shared by pointer: the draw list of
// a frame keeps the textures it draws alive, so a screenshot of the last frame still works
// after its objects are gone.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/io/Result.h"
#include "engine/scene/Math.h"

struct SDL_Surface;

namespace engine {

// Pixel rectangle inside a texture, top-left origin (as image files are laid out).
struct RectInt {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    constexpr bool operator==(const RectInt&) const = default;
};

class Texture {
  public:
    // Decodes a PNG (or any format SDL_image reads) from memory.
    static Result<std::shared_ptr<Texture>> LoadFromMemory(std::span<const uint8_t> bytes,
                                                           std::string name);
    static Result<std::shared_ptr<Texture>> LoadFromFile(const std::string& path);
    // A PNG kept as its encoded bytes until its pixels are first needed (a draw, a screenshot, a
    // pixel read); its size comes from the file's header, so sprites can be cut from it at
    // once. Bytes that are not a PNG, or a PNG of more than 4096 x 4096 pixels, are an error
    // (assets and downloaded images are PNGs; a header may promise any size). A file whose
    // header promised more than its pixels give draws as transparent, logged.
    static Result<std::shared_ptr<Texture>> FromEncoded(std::vector<uint8_t> bytes,
                                                        std::string name);
    // A texture from straight (not premultiplied) RGBA bytes, 4 per pixel, rows top first.
    static std::shared_ptr<Texture> FromRgba(int width, int height, std::span<const uint8_t> rgba,
                                             std::string name);
    // A texture that takes over `surface` (any format; kept as ARGB8888); null for null.
    static std::shared_ptr<Texture> FromSurface(SDL_Surface* surface, std::string name);
    // A soft round dot, white, alpha falling off towards the edge: the default particle.
    static std::shared_ptr<Texture> SoftDot(int size = 64);
    // One white pixel: filled shapes drawn as tinted sprites.
    static std::shared_ptr<Texture> WhitePixel();

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& Name() const { return name_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Unique for the life of the process; render targets key their uploads by it.
    uint64_t Id() const { return id_; }
    Color GetPixel(int x, int y) const;
    // The pixels, decoded on the first call for a texture made from encoded bytes.
    SDL_Surface* Surface() const;
    bool IsDecoded() const { return decoded_.load(std::memory_order_acquire); }
    // Textures decoded so far in this process, and the pixel bytes they hold (for the benches).
    static uint64_t DecodedCount();
    static uint64_t DecodedPixelBytes();

  private:
    Texture(SDL_Surface* surface, std::string name);
    Texture(std::vector<uint8_t> encoded, std::string name, int width, int height);
    void Decode() const;
    mutable SDL_Surface* surface_;
    mutable std::vector<uint8_t> encoded_;
    mutable std::once_flag decodeOnce_;
    mutable std::atomic<bool> decoded_{true};
    std::string name_;
    int width_;
    int height_;
    uint64_t id_;
};

// Nine-slice borders in texture pixels (left, bottom, right, top), for stretchable panels.
struct SpriteBorder {
    float left = 0;
    float bottom = 0;
    float right = 0;
    float top = 0;
    bool IsZero() const { return left <= 0 && bottom <= 0 && right <= 0 && top <= 0; }
};

class Sprite {
  public:
    // `pivot` is normalised, (0, 0) bottom-left and (0.5, 0.5) the centre.
    static Result<std::shared_ptr<Sprite>> Create(std::string name,
                                                  std::shared_ptr<const Texture> texture,
                                                  RectInt rect, Vector2 pivot = {0.5f, 0.5f},
                                                  float pixelsPerUnit = 100.0f,
                                                  SpriteBorder border = {});
    // The whole texture, pivot at the centre.
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<const Texture> texture,
                                               float pixelsPerUnit = 100.0f);

    const std::string& Name() const { return name_; }
    const std::shared_ptr<const Texture>& GetTexture() const { return texture_; }
    RectInt Rect() const { return rect_; }
    Vector2 Pivot() const { return pivot_; }
    float PixelsPerUnit() const { return pixelsPerUnit_; }
    SpriteBorder Border() const { return border_; }
    // Size in world units at scale 1.
    Vector2 WorldSize() const { return {rect_.w / pixelsPerUnit_, rect_.h / pixelsPerUnit_}; }

  private:
    Sprite() = default;
    std::string name_;
    std::shared_ptr<const Texture> texture_;
    RectInt rect_;
    Vector2 pivot_;
    float pixelsPerUnit_ = 100.0f;
    SpriteBorder border_;
};

}  // namespace engine
