/*
 * Builds textures from image bytes, files, raw RGBA or SDL surfaces, and cuts validated sprites
 * out of them. Most factories hand a finished ARGB8888 surface to the texture at once. FromEncoded
 * instead stores the PNG bytes with the size read from the header, and the first Surface() call,
 * from a draw or from GetPixel, runs Decode exactly once. Sprites need only that size, so cutting
 * them does not force a decode. Ids and decode totals are process-wide atomics shared by both
 * constructors and Decode.
 */
#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/io/Log.h"

namespace engine {
namespace {
// Both constructors take their id here. Counting from 1 leaves 0 unused, and the atomic increment
// keeps ids distinct when textures are made on several threads.
std::atomic<uint64_t> g_nextTextureId{1};
// Running totals: destroying a texture does not lower them.
std::atomic<uint64_t> g_decodedCount{0};
std::atomic<uint64_t> g_decodedPixelBytes{0};

// The most pixels a picture from encoded bytes may have: a hostile file's header may promise
// any size, and decoding it (or standing in for it) costs four bytes a pixel.
constexpr int64_t MAX_LAZY_PIXELS = 4096 * 4096;

enum class PngHeader { NOT_PNG, SANE, TOO_LARGE };

// Reads the size from the header alone, without decoding. After the 8 signature bytes come the
// chunk length (8 to 11), its type (12), the width (16) and the height (20). The 33 bytes demanded
// are the signature plus a whole IHDR chunk: 8 + 4 + 4 + 13 + 4. `w` and `h` stay untouched for
// NOT_PNG.
PngHeader PngSize(std::span<const uint8_t> b, int& w, int& h) {
    static constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (b.size() < 33 || std::memcmp(b.data(), SIGNATURE, 8) != 0 ||
        std::memcmp(b.data() + 12, "IHDR", 4) != 0) {
        return PngHeader::NOT_PNG;
    }
    // PNG integers are big-endian: 00 00 02 00 reads as 512. Widening before the shift keeps a
    // high first byte from overflowing int.
    auto be32 = [&](size_t at) {
        return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
               uint32_t(b[at + 3]);
    };
    uint32_t uw = be32(16), uh = be32(20);
    if (uw == 0 || uh == 0) {
        return PngHeader::NOT_PNG;
    }
    w = static_cast<int>(std::min<uint32_t>(uw, INT32_MAX));
    h = static_cast<int>(std::min<uint32_t>(uh, INT32_MAX));
    return int64_t(uw) * int64_t(uh) > MAX_LAZY_PIXELS ? PngHeader::TOO_LARGE : PngHeader::SANE;
}

// Every texture is kept as ARGB8888, the software renderer's own format, so drawing never
// converts pixels.
SDL_Surface* ToArgb(SDL_Surface* s) {
    // Takes ownership of `s` and returns the surface to use in its place. Null passes through, so
    // a load call can be wrapped directly and checked once afterwards.
    if (s == nullptr) {
        return nullptr;
    }
    if (s->format->format == SDL_PIXELFORMAT_ARGB8888) {
        return s;
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    // Freed even if the conversion failed, so on null the caller has nothing left to release.
    SDL_FreeSurface(s);
    return converted;
}
}  // namespace

// Takes ownership of `surface`, which must not be null. `decoded_` keeps its default of true, so
// Surface() returns it without going near Decode.
Texture::Texture(SDL_Surface* surface, std::string name)
    : surface_(surface),
      name_(std::move(name)),
      width_(surface->w),
      height_(surface->h),
      id_(g_nextTextureId++) {
    g_decodedCount++;
    // The pitch is a row's real length in bytes, padding included.
    g_decodedPixelBytes +=
        static_cast<uint64_t>(surface->h) * static_cast<uint64_t>(surface->pitch);
}

Texture::Texture(std::vector<uint8_t> encoded, std::string name, int width, int height)
    : surface_(nullptr),
      encoded_(std::move(encoded)),
      name_(std::move(name)),
      width_(width),
      height_(height),
      id_(g_nextTextureId++) {
    // Overrides the member's default of true; otherwise Surface() would return the null surface
    // and never decode.
    decoded_.store(false, std::memory_order_release);
}

Result<std::shared_ptr<Texture>> Texture::FromEncoded(std::vector<uint8_t> bytes,
                                                      std::string name) {
    // Only the header is judged here. Damaged pixel data goes unnoticed until Decode.
    int w = 0, h = 0;
    switch (PngSize(bytes, w, h)) {
        case PngHeader::NOT_PNG:
            return Error{"image '" + name + "' is not a PNG"};
        case PngHeader::TOO_LARGE:
            return Error{"image '" + name + "' is " + std::to_string(w) + " x " +
                         std::to_string(h) + " pixels, more than 4096 x 4096"};
        case PngHeader::SANE:
            break;
    }
    return std::shared_ptr<Texture>(new Texture(std::move(bytes), std::move(name), w, h));
}

uint64_t Texture::DecodedCount() {
    return g_decodedCount.load();
}

uint64_t Texture::DecodedPixelBytes() {
    return g_decodedPixelBytes.load();
}

SDL_Surface* Texture::Surface() const {
    if (!decoded_.load(std::memory_order_acquire)) {
        std::call_once(decodeOnce_, [this] { Decode(); });
    }
    return surface_;
}

void Texture::Decode() const {
    SDL_Surface* s = nullptr;
    // SDL reads straight from `encoded_` without copying it, so the bytes must stay until the load
    // is over. The 1 passed to IMG_Load_RW makes it close `rw`, also on failure.
    if (SDL_RWops* rw = SDL_RWFromConstMem(encoded_.data(), static_cast<int>(encoded_.size()))) {
        s = ToArgb(IMG_Load_RW(rw, 1));
    }
    // Sprites may already have been cut against the header's size. A surface of another size could
    // put their rectangles outside the pixels, so it counts as a failed decode.
    if (s != nullptr && (s->w != width_ || s->h != height_)) {
        SDL_FreeSurface(s);
        s = nullptr;
    }
    if (s == nullptr) {
        Debug::LogError("image '" + name_ + "' cannot be decoded; it is drawn transparent");
        s = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
        if (s != nullptr) {
            SDL_FillRect(s, nullptr, 0);
        }
    }
    surface_ = s;
    // Swapping with an empty vector releases the memory, where clear() would keep the capacity.
    std::vector<uint8_t>().swap(encoded_);
    if (s != nullptr) {
        g_decodedCount++;
        g_decodedPixelBytes += static_cast<uint64_t>(s->h) * static_cast<uint64_t>(s->pitch);
    }
    // Must stay last: once this is true, other threads use `surface_` without waiting.
    decoded_.store(true, std::memory_order_release);
}

Texture::~Texture() {
    // Null for a texture that was never decoded, which SDL_FreeSurface accepts.
    SDL_FreeSurface(surface_);
}

Result<std::shared_ptr<Texture>> Texture::LoadFromMemory(std::span<const uint8_t> bytes,
                                                         std::string name) {
    if (bytes.empty()) {
        return Error{"image '" + name + "' is empty"};
    }
    // Decoding finishes before the function returns, so `bytes` need only live for the call.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr) {
        return Error{"image '" + name + "': " + SDL_GetError()};
    }
    SDL_Surface* s = ToArgb(IMG_Load_RW(rw, 1));
    if (s == nullptr) {
        return Error{"image '" + name + "' cannot be decoded: " + IMG_GetError()};
    }
    if (s->w <= 0 || s->h <= 0) {
        SDL_FreeSurface(s);
        return Error{"image '" + name + "' has no pixels"};
    }
    return std::shared_ptr<Texture>(new Texture(s, std::move(name)));
}

Result<std::shared_ptr<Texture>> Texture::LoadFromFile(const std::string& path) {
    SDL_Surface* s = ToArgb(IMG_Load(path.c_str()));
    if (s == nullptr) {
        return Error{"image '" + path + "' cannot be read: " + IMG_GetError()};
    }
    return std::shared_ptr<Texture>(new Texture(s, path));
}

std::shared_ptr<Texture> Texture::FromRgba(int width, int height, std::span<const uint8_t> rgba,
                                           std::string name) {
    // Sizes below 1 are raised to 1, so the texture has at least one pixel.
    width = std::max(1, width);
    height = std::max(1, height);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* px = static_cast<uint8_t*>(s->pixels);
    for (int y = 0; y < height; ++y) {
        // Rows are stepped by pitch, since SDL may pad them, while `rgba` is tightly packed.
        auto* row = reinterpret_cast<uint32_t*>(px + y * s->pitch);
        for (int x = 0; x < width; ++x) {
            size_t i = (static_cast<size_t>(y) * width + x) * 4;
            // Input that is too short leaves the remaining pixels transparent. For 2 x 1 pixels
            // and 6 bytes, the second pixel would need bytes 4 to 7 and becomes 0.
            if (i + 3 >= rgba.size()) {
                row[x] = 0;
                continue;
            }
            // Reorders RGBA bytes into an ARGB word: 255, 128, 0, 64 becomes 0x40FF8000.
            row[x] = (uint32_t{rgba[i + 3]} << 24) | (uint32_t{rgba[i]} << 16) |
                     (uint32_t{rgba[i + 1]} << 8) | rgba[i + 2];
        }
    }
    return std::shared_ptr<Texture>(new Texture(s, std::move(name)));
}

std::shared_ptr<Texture> Texture::FromSurface(SDL_Surface* surface, std::string name) {
    // `surface` is consumed even when conversion fails and null is returned, so the caller must
    // not use or free it afterwards.
    SDL_Surface* s = ToArgb(surface);
    if (s == nullptr) {
        return nullptr;
    }
    return std::shared_ptr<Texture>(new Texture(s, std::move(name)));
}

std::shared_ptr<Texture> Texture::SoftDot(int size) {
    // Holds one size at a time. Asking for another replaces it, while earlier holders keep theirs
    // through the shared pointer.
    static std::shared_ptr<Texture> cached;
    if (cached && cached->Width() == size) {
        return cached;
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    // The centre in pixel indices, which falls between pixels for an even size: 31.5 for 64.
    float c = (size - 1) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // 1 is half the size away from the centre. Corners lie beyond it and clamp to alpha 0.
            float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / (size * 0.5f);
            float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            // For example 0.5 stays 0.5, while 0.25 drops to about 0.156, stored as 40.
            a = a * a * (3.0f - 2.0f * a);  // smooth falloff, bright core
            size_t i = (static_cast<size_t>(y) * size + x) * 4;
            rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
            rgba[i + 3] = static_cast<uint8_t>(std::lround(a * 255.0f));
        }
    }
    cached = FromRgba(size, size, rgba, "SoftDot");
    return cached;
}

std::shared_ptr<Texture> Texture::WhitePixel() {
    static std::shared_ptr<Texture> cached;
    if (!cached) {
        const uint8_t white[4] = {255, 255, 255, 255};
        cached = FromRgba(1, 1, white, "WhitePixel");
    }
    return cached;
}

Color Texture::GetPixel(int x, int y) const {
    // Tested before Surface(), so a read outside the picture does not trigger a decode.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return Color::Clear();
    }
    SDL_Surface* surface = Surface();
    if (surface == nullptr) {
        return Color::Clear();
    }
    const auto* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
    uint32_t p = row[x];
    return Color::FromBytes((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, (p >> 24) & 0xFF);
}

Result<std::shared_ptr<Sprite>> Sprite::Create(std::string name,
                                               std::shared_ptr<const Texture> texture, RectInt rect,
                                               Vector2 pivot, float pixelsPerUnit,
                                               SpriteBorder border) {
    // Everything is checked before the sprite is built, because nothing can correct it later and
    // WorldSize() divides by `pixelsPerUnit_`.
    if (!texture) {
        return Error{"sprite '" + name + "' has no texture"};
    }
    if (rect.w <= 0 || rect.h <= 0 || rect.x < 0 || rect.y < 0 ||
        rect.x + rect.w > texture->Width() || rect.y + rect.h > texture->Height()) {
        return Error{"sprite '" + name + "': rectangle " + std::to_string(rect.x) + "," +
                     std::to_string(rect.y) + " " + std::to_string(rect.w) + "x" +
                     std::to_string(rect.h) + " is outside its " +
                     std::to_string(texture->Width()) + "x" + std::to_string(texture->Height()) +
                     " texture"};
    }
    // Written as a negated comparison so that NaN is refused too.
    if (!(pixelsPerUnit > 0.0f) || !std::isfinite(pixelsPerUnit)) {
        return Error{"sprite '" + name + "': pixels per unit must be positive"};
    }
    // A pivot outside 0..1 is allowed; it just lies off the sprite.
    if (!std::isfinite(pivot.x) || !std::isfinite(pivot.y)) {
        return Error{"sprite '" + name + "': bad pivot"};
    }
    // Opposite borders may meet: 5 and 5 on a width of 10 pass and leave no centre.
    if (border.left < 0 || border.right < 0 || border.top < 0 || border.bottom < 0 ||
        border.left + border.right > rect.w || border.top + border.bottom > rect.h) {
        return Error{"sprite '" + name + "': borders do not fit the rectangle"};
    }
    std::shared_ptr<Sprite> s(new Sprite());
    s->name_ = std::move(name);
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    s->pivot_ = pivot;
    s->pixelsPerUnit_ = pixelsPerUnit;
    s->border_ = border;
    return s;
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<const Texture> texture,
                                            float pixelsPerUnit) {
    // Replaced rather than refused, because Value() below expects Create to succeed. `texture`
    // must not be null.
    if (!(pixelsPerUnit > 0.0f) || !std::isfinite(pixelsPerUnit)) {
        pixelsPerUnit = 100.0f;
    }
    // The rectangle and name are taken first, since `texture` is moved away in the call below.
    RectInt r{0, 0, texture->Width(), texture->Height()};
    std::string name = texture->Name();
    return Create(std::move(name), std::move(texture), r, {0.5f, 0.5f}, pixelsPerUnit).Value();
}

}  // namespace engine
