#pragma once
// Sprites drawn straight into a surface, for render targets without a graphics card (the
// offscreen surface of screenshots and replays, the window's software renderer). SDL's
// software blitter scales nothing quickly and sends any colour or alpha mod down a generic
// per-pixel path that costs five times a plain copy; a frame of a busy field (grey and powered
// blocks, fading sprites, two thousand particles) then takes longer than a 60 Hz frame. Here:
//   - each picture is scaled once to the size it is drawn at (a picture drawn at its own size
//     is read where it is), with each row's run of opaque pixels, which is copied instead of
//     blended (the block's core);
//   - a steady tint (a grey block, a coloured button, a dimmed panel) is baked into a
//     premultiplied variant of its own; a tint seen once (fades and particles, whose alpha
//     moves every frame) is applied per pixel as the sprite is drawn, so nothing is cached
//     for it; a one-pixel picture stretched over a rectangle is drawn as one colour;
//   - additive sprites (sparks, glows) are a saturating add;
//   - rows with translucent pixels (rims, text, passing tints, a dimming layer) are mixed four
//     pixels at a time, without a branch per pixel, in the same exact arithmetic;
//   - filled rectangles (the pause view's dimming: two million pixels) are drawn as SDL's
//     blended fill draws them, not through its per-pixel blender.
// Looking a picture up (Prepare) is apart from drawing it (Draw, any rows of it): the lookup
// changes the cache and runs on the drawing thread, the drawing only reads and runs on the
// band threads (BandPool).
// The arithmetic is SDL's own: its integer divisions by 255 for modulated sprites, and for
// untinted ones the mix its blitter uses on this kind of processor, so pictures come out as
// SDL draws them (SDL builds that mix untinted pixels otherwise differ by a level at most).
// The cache is bounded by bytes (least recently drawn first out) and forgets the variants of
// textures that are gone and of pictures not drawn for a few seconds.

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

class SoftwareSprites {
  public:
    // The surfaces drawn into directly: 32-bit with red, green and blue where ARGB8888 has them
    // (the offscreen surface, most window surfaces). Alpha is kept only where there is some.
    static bool CanDrawInto(const SDL_Surface* surface);

  private:
    struct Variant;

  public:
    // A sprite looked up and ready to draw: Prepare finds (or makes) its cached picture on the
    // drawing thread; Draw only reads it, so the bands of a frame are drawn on several threads.
    // Valid until EndFrame.
    struct Blit {
        enum class Mode : uint8_t {
            SOLID,      // one colour (a one-pixel picture stretched)
            PER_PIXEL,  // a passing tint, applied as each pixel is drawn
            ADD,        // premultiplied pixels added
            BAKED,      // a tinted variant's premultiplied pixels over the target
            STRAIGHT,   // untinted pixels over the target, mixed as SDL mixes them
        };
        Mode mode = Mode::SOLID;
        bool additive = false;
        const Variant* variant = nullptr;
        SDL_Rect at{};       // where the picture lands
        SDL_Rect visible{};  // the part of it inside the clip and the target
        SDL_Color tint{};
        uint32_t texel = 0;  // SOLID
    };
    enum class Prepared { DRAW, NOTHING, CANNOT };

    // Looks up `source` of `texture` drawn at `at` (device pixels) inside `clip`, tinted by
    // `tint` (straight RGBA, as SDL's colour and alpha mods), blended or added. NOTHING: none
    // of it shows; CANNOT: the picture cannot be drawn this way (the caller draws it with SDL).
    Prepared Prepare(const SDL_Surface* target, const SDL_Rect& clip,
                     const std::shared_ptr<const Texture>& texture, RectInt source, SDL_Rect at,
                     SDL_Color tint, bool additive, Blit& out);
    // Draws the rows [fromRow, toRow) of a prepared sprite.
    static void Draw(SDL_Surface* target, const Blit& blit, int fromRow, int toRow);
    // Fills the rows [fromRow, toRow) of `visible` (already clipped) with `colour` blended, as
    // SDL's software renderer fills a rectangle.
    static void Fill(SDL_Surface* target, const SDL_Rect& visible, SDL_Color colour, int fromRow,
                     int toRow);
    // Whether drawing `blit` sets every pixel of `area` to an opaque picture pixel (what was
    // there before does not matter: a full-screen backdrop makes the clear under it useless).
    static bool Covers(const Blit& blit, const SDL_Rect& area);
    // Prepare and Draw in one (false where Prepare answers CANNOT).
    bool Draw(SDL_Surface* target, const SDL_Rect& clip,
              const std::shared_ptr<const Texture>& texture, RectInt source, SDL_Rect at,
              SDL_Color tint, bool additive);

    // Ends a frame: drops what is no longer drawn and keeps the cache within its budget.
    void EndFrame();

    size_t CachedBytes() const { return bytes_; }
    size_t VariantCount() const { return variants_.size(); }
    // The most the cache keeps after a frame (bytes of pixels).
    static constexpr size_t BUDGET_BYTES = size_t{16} << 20;

  private:
    struct Key {
        uint64_t texture;
        RectInt source;
        int w, h;
        uint32_t tint;  // baked tint as 0xAARRGGBB; 0xFFFFFFFF for none
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    // The opaque pixels of a row: [opaqueFrom, opaqueTo) are copied, the rest blended.
    struct Row {
        int opaqueFrom = 0;
        int opaqueTo = 0;
    };
    struct Variant {
        int w = 0, h = 0;
        // Straight pixels at the drawn size: the texture's own when drawn at its size, else a
        // scaled copy in `own`.
        const uint32_t* pixels = nullptr;
        int pitch = 0;  // in pixels
        std::vector<uint32_t> own;
        // Premultiplied pixels: the baked tint of a tinted variant; for an untinted one, made
        // when it is first drawn additively.
        std::vector<uint32_t> premul;
        std::vector<Row> rows;
        std::weak_ptr<const Texture> source;
        uint64_t lastUsed = 0;
        const uint32_t* Straight(int row) const {
            return pixels + static_cast<size_t>(row) * static_cast<size_t>(pitch);
        }
        size_t Bytes() const { return (own.size() + premul.size()) * 4 + rows.size() * 8; }
    };

    Variant* Find(const std::shared_ptr<const Texture>& texture, RectInt source, int w, int h,
                  uint32_t tint);
    static bool Scale(const Texture& texture, RectInt source, int w, int h, Variant& v);
    static void FindCores(Variant& v, const uint32_t* pixels, int pitch);
    static void Bake(Variant& v, const Variant& base, SDL_Color tint);
    void EnsurePremultiplied(Variant& v);

    std::unordered_map<Key, Variant, KeyHash> variants_;
    // Translucent tints of large sprites asked for lately, by the frame they were last seen.
    std::unordered_map<Key, uint64_t, KeyHash> recentTints_;
    size_t bytes_ = 0;
    uint64_t frame_ = 1;
};

}  // namespace engine
