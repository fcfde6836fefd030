#include "engine/render/SoftwareSprites.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
namespace {

constexpr uint32_t NO_TINT = 0xFFFFFFFFu;
// Variants not drawn for this many frames are dropped (two seconds at 60 Hz).
constexpr uint64_t KEEP_FRAMES = 120;

// x / 255 rounded down, exact for every product of two bytes.
inline uint32_t Div255(uint32_t x) {
    return (x + 1 + (x >> 8)) >> 8;
}

// The same on both 16-bit lanes of `x` (red and blue, or alpha and green, each below 65536).
inline uint32_t Div255Lanes(uint32_t x) {
    return ((x + 0x00010001u + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// A straight pixel modulated and premultiplied as SDL's modulating blitters do.
inline uint32_t Premultiply(uint32_t s, uint32_t mr, uint32_t mg, uint32_t mb, uint32_t ma) {
    uint32_t a = Div255((s >> 24) * ma);
    uint32_t r = Div255(((s >> 16) & 0xFF) * mr);
    uint32_t g = Div255(((s >> 8) & 0xFF) * mg);
    uint32_t b = Div255((s & 0xFF) * mb);
    if (a < 255) {
        r = Div255(r * a);
        g = Div255(g * a);
        b = Div255(b * a);
    }
    return Pack(a, r, g, b);
}

// Premultiplied source over the destination: d * (255 - a) / 255 + p, alpha alike.
inline uint32_t Over(uint32_t p, uint32_t d) {
    uint32_t inv = 255 - (p >> 24);
    uint32_t rb = Div255Lanes((d & 0x00FF00FFu) * inv);
    uint32_t ag = Div255Lanes(((d >> 8) & 0x00FF00FFu) * inv);
    return p + rb + (ag << 8);
}

// Premultiplied source added to the destination, each colour capped at 255; alpha stays.
inline uint32_t Add(uint32_t p, uint32_t d) {
    uint32_t r = std::min(255u, ((d >> 16) & 0xFF) + ((p >> 16) & 0xFF));
    uint32_t g = std::min(255u, ((d >> 8) & 0xFF) + ((p >> 8) & 0xFF));
    uint32_t b = std::min(255u, (d & 0xFF) + (p & 0xFF));
    return (d & 0xFF000000u) | r << 16 | g << 8 | b;
}

// A straight source over the destination the way SDL's own blitter mixes untinted pixels on
// this kind of processor: each channel's two products divided by 256 and added, the source's
// alpha channel counted as 255. Untinted sprites then come out exactly as SDL draws them.
inline uint32_t OverStraight(uint32_t s, uint32_t d) {
    uint32_t a = s >> 24, inv = 255 - a;
    uint32_t full = s | 0xFF000000u;
    uint32_t rb = ((full & 0x00FF00FFu) * a >> 8 & 0x00FF00FFu) +
                  ((d & 0x00FF00FFu) * inv >> 8 & 0x00FF00FFu);
    uint32_t ag = ((full >> 8 & 0x00FF00FFu) * a >> 8 & 0x00FF00FFu) +
                  ((d >> 8 & 0x00FF00FFu) * inv >> 8 & 0x00FF00FFu);
    return rb | ag << 8;
}

#if defined(__SSE2__)
// The rows below do four pixels at a time with SSE2, without a branch per pixel (a sprite's
// rim, a text line or a spark mixes opaque, clear and translucent pixels, and every wrong
// guess of a branch costs more than the pixel). The arithmetic is the scalar one's exactly.

// Each 16-bit lane divided by 255, rounded down: exact for products of two bytes.
inline __m128i Div255Epi16(__m128i x) {
    x = _mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8));
    return _mm_srli_epi16(x, 8);
}

// The alpha of each of two pixels (bytes widened to 16-bit lanes) in all four of its lanes.
inline __m128i AlphaLanes(__m128i px) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, _MM_SHUFFLE(3, 3, 3, 3)),
                               _MM_SHUFFLE(3, 3, 3, 3));
}

// Premultiplied pixels over the destination, four of them.
inline __m128i Over4(__m128i p, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero),
                                 _mm_sub_epi16(full, AlphaLanes(_mm_unpacklo_epi8(p, zero))));
    __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero),
                                 _mm_sub_epi16(full, AlphaLanes(_mm_unpackhi_epi8(p, zero))));
    return _mm_add_epi8(_mm_packus_epi16(Div255Epi16(lo), Div255Epi16(hi)), p);
}
#endif

inline void CompositeStraight(uint32_t* dst, const uint32_t* src, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // Each channel (f * a >> 8) + (d * (255 - a) >> 8), with f the source and its alpha 255.
    auto mix = [&](__m128i f, __m128i a, __m128i d) {
        return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(f, a), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(full, a)), 8));
    };
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i f = _mm_or_si128(s, alpha);
        __m128i lo = mix(_mm_unpacklo_epi8(f, zero), AlphaLanes(_mm_unpacklo_epi8(s, zero)),
                         _mm_unpacklo_epi8(d, zero));
        __m128i hi = mix(_mm_unpackhi_epi8(f, zero), AlphaLanes(_mm_unpackhi_epi8(s, zero)),
                         _mm_unpackhi_epi8(d, zero));
        __m128i out = _mm_packus_epi16(lo, hi);
        // Opaque pixels are copied and clear ones leave the destination, as SDL's blitter does.
        __m128i a = _mm_and_si128(s, alpha);
        __m128i opaque = _mm_cmpeq_epi32(a, alpha);
        __m128i clear = _mm_cmpeq_epi32(a, zero);
        out = _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, out));
        out = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < n; ++i) {
        uint32_t s = src[i];
        if (s >> 24 == 255) {
            dst[i] = s;
        } else if (s >> 24 != 0) {
            dst[i] = OverStraight(s, dst[i]);
        }
    }
}

// A row of straight pixels tinted as they are drawn (Premultiply), then blended or added.
inline void TintRow(uint32_t* dst, const uint32_t* src, int n, SDL_Color tint, bool additive) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i mods =
        _mm_set_epi16(tint.a, tint.r, tint.g, tint.b, tint.a, tint.r, tint.g, tint.b);
    // The colours are multiplied by the modulated alpha, the alpha by 255 (itself).
    const __m128i colours = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i alpha255 = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
    auto premultiply = [&](__m128i s16) {
        __m128i x = Div255Epi16(_mm_mullo_epi16(s16, mods));
        __m128i a = _mm_or_si128(_mm_and_si128(AlphaLanes(x), colours), alpha255);
        return Div255Epi16(_mm_mullo_epi16(x, a));
    };
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i p = _mm_packus_epi16(premultiply(_mm_unpacklo_epi8(s, zero)),
                                     premultiply(_mm_unpackhi_epi8(s, zero)));
        __m128i out = additive ? _mm_adds_epu8(d, _mm_and_si128(p, colourBytes)) : Over4(p, d);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < n; ++i) {
        uint32_t p = Premultiply(src[i], tint.r, tint.g, tint.b, tint.a);
        if (additive) {
            if (p & 0x00FFFFFFu) {
                dst[i] = Add(p, dst[i]);
            }
        } else if (p != 0) {
            dst[i] = Over(p, dst[i]);
        }
    }
}

// A row of premultiplied pixels added: a saturating add of bytes, the alpha byte left alone.
inline void AddRow(uint32_t* dst, const uint32_t* src, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 4 <= n; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i p =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), colour);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_adds_epu8(d, p));
    }
#endif
    for (; i < n; ++i) {
        dst[i] = Add(src[i], dst[i]);
    }
}

inline void Composite(uint32_t* dst, const uint32_t* src, int n, bool additive) {
    if (additive) {
        AddRow(dst, src, n);
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Over4(p, d));
    }
#endif
    for (; i < n; ++i) {
        uint32_t p = src[i];
        if (p >> 24 == 255) {
            dst[i] = p;
        } else if (p != 0) {
            dst[i] = Over(p, dst[i]);
        }
    }
}

// A premultiplied colour over a row (a full-screen dimming layer is two million pixels).
inline void OverSolidRow(uint32_t* dst, uint32_t p, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(static_cast<int>(p));
    for (; i + 4 <= n; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Over4(colour, d));
    }
#endif
    for (; i < n; ++i) {
        dst[i] = Over(p, dst[i]);
    }
}

// One colour over a rectangle (a one-pixel picture stretched, a filled rectangle).
void DrawSolid(SDL_Surface* target, const SDL_Rect& visible, uint32_t texel, SDL_Color tint,
               bool additive, int fromRow, int toRow) {
    uint32_t p = Premultiply(texel, tint.r, tint.g, tint.b, tint.a);
    const bool untinted = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
    auto* base = static_cast<uint8_t*>(target->pixels);
    for (int y = fromRow; y < toRow; ++y) {
        uint32_t* dst = reinterpret_cast<uint32_t*>(base + y * target->pitch) + visible.x;
        if (additive) {
            for (int x = 0; x < visible.w; ++x) {
                dst[x] = Add(p, dst[x]);
            }
        } else if (p >> 24 == 255) {
            std::fill(dst, dst + visible.w, p);
        } else if (untinted && texel >> 24 != 0) {
            for (int x = 0; x < visible.w; ++x) {
                dst[x] = OverStraight(texel, dst[x]);  // as SDL mixes an untinted pixel
            }
        } else if (p != 0) {
            OverSolidRow(dst, p, visible.w);
        }
    }
}

// The rows of `visible` that lie in [fromRow, toRow), or false when none do.
bool RowsOf(const SDL_Rect& visible, int& fromRow, int& toRow) {
    fromRow = std::max(fromRow, visible.y);
    toRow = std::min(toRow, visible.y + visible.h);
    return fromRow < toRow && visible.w > 0;
}

}  // namespace

size_t SoftwareSprites::KeyHash::operator()(const Key& k) const {
    uint64_t h = k.texture * 0x9E3779B97F4A7C15ull;
    for (int v : {k.source.x, k.source.y, k.source.w, k.source.h, k.w, k.h}) {
        h = (h ^ static_cast<uint32_t>(v)) * 0xC2B2AE3D27D4EB4Full;
    }
    h ^= k.tint * 0x94D049BB133111EBull;
    return static_cast<size_t>(h ^ (h >> 31));
}

bool SoftwareSprites::CanDrawInto(const SDL_Surface* s) {
    return s != nullptr && s->pixels != nullptr && s->format->BytesPerPixel == 4 &&
           s->format->Rmask == 0x00FF0000u && s->format->Gmask == 0x0000FF00u &&
           s->format->Bmask == 0x000000FFu && (s->pitch % 4) == 0;
}

bool SoftwareSprites::Scale(const Texture& texture, RectInt source, int w, int h, Variant& v) {
    SDL_Surface* src = texture.Surface();
    if (src == nullptr || src->format->format != SDL_PIXELFORMAT_ARGB8888 || source.w <= 0 ||
        source.h <= 0 || source.x < 0 || source.y < 0 || source.x + source.w > src->w ||
        source.y + source.h > src->h) {
        return false;
    }
    if (w == source.w && h == source.h) {
        // Drawn at its own size: the texture's own pixels, not a copy (a full-screen backdrop
        // would otherwise take half the budget).
        v.pixels = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) +
                                                     source.y * src->pitch) +
                   source.x;
        v.pitch = src->pitch / 4;
        return true;
    }
    v.own.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    // The same filter as the SDL path's scaled copies, so both show the same pixels.
    SDL_Surface* dst =
        SDL_CreateRGBSurfaceWithFormatFrom(v.own.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (dst == nullptr) {
        return false;
    }
    SDL_Rect from{source.x, source.y, source.w, source.h};
    bool ok = SDL_SoftStretchLinear(src, &from, dst, nullptr) == 0;
    SDL_FreeSurface(dst);
    v.pixels = v.own.data();
    v.pitch = w;
    return ok;
}

// Each row's longest run of opaque pixels.
void SoftwareSprites::FindCores(Variant& v, const uint32_t* pixels, int pitch) {
    v.rows.assign(static_cast<size_t>(v.h), Row{});
    for (int y = 0; y < v.h; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
        int best = 0, bestFrom = 0, from = -1;
        for (int x = 0; x <= v.w; ++x) {
            bool opaque = x < v.w && row[x] >> 24 == 255;
            if (opaque && from < 0) {
                from = x;
            } else if (!opaque && from >= 0) {
                if (x - from > best) {
                    best = x - from;
                    bestFrom = from;
                }
                from = -1;
            }
        }
        v.rows[static_cast<size_t>(y)] = {bestFrom, bestFrom + best};
    }
}

void SoftwareSprites::Bake(Variant& v, const Variant& base, SDL_Color tint) {
    v.premul.resize(static_cast<size_t>(v.w) * static_cast<size_t>(v.h));
    for (int y = 0; y < v.h; ++y) {
        const uint32_t* src = base.Straight(y);
        uint32_t* out = v.premul.data() + static_cast<size_t>(y) * v.w;
        for (int x = 0; x < v.w; ++x) {
            out[x] = Premultiply(src[x], tint.r, tint.g, tint.b, tint.a);
        }
    }
    FindCores(v, v.premul.data(), v.w);
}

SoftwareSprites::Variant* SoftwareSprites::Find(const std::shared_ptr<const Texture>& texture,
                                                RectInt source, int w, int h, uint32_t tint) {
    Key key{texture->Id(), source, w, h, tint};
    auto it = variants_.find(key);
    if (it != variants_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    Variant v;
    v.w = w;
    v.h = h;
    v.source = texture;
    v.lastUsed = frame_;
    if (tint == NO_TINT) {
        if (!Scale(*texture, source, w, h, v)) {
            return nullptr;
        }
        FindCores(v, v.pixels, v.pitch);
    } else {
        Variant* base = Find(texture, source, w, h, NO_TINT);
        if (base == nullptr) {
            return nullptr;
        }
        Bake(v, *base,
             {static_cast<Uint8>(tint >> 16), static_cast<Uint8>(tint >> 8),
              static_cast<Uint8>(tint), static_cast<Uint8>(tint >> 24)});
    }
    bytes_ += v.Bytes();
    return &variants_.emplace(key, std::move(v)).first->second;
}

// An untinted picture drawn additively needs its premultiplied pixels; made when first asked.
void SoftwareSprites::EnsurePremultiplied(Variant& v) {
    if (!v.premul.empty()) {
        return;
    }
    v.premul.resize(static_cast<size_t>(v.w) * static_cast<size_t>(v.h));
    for (int y = 0; y < v.h; ++y) {
        const uint32_t* src = v.Straight(y);
        for (int x = 0; x < v.w; ++x) {
            v.premul[static_cast<size_t>(y) * v.w + x] = Premultiply(src[x], 255, 255, 255, 255);
        }
    }
    bytes_ += v.premul.size() * 4;
}

SoftwareSprites::Prepared SoftwareSprites::Prepare(const SDL_Surface* target, const SDL_Rect& clip,
                                                   const std::shared_ptr<const Texture>& texture,
                                                   RectInt source, SDL_Rect at, SDL_Color tint,
                                                   bool additive, Blit& out) {
    if (!texture || at.w <= 0 || at.h <= 0 || at.w > 2048 || at.h > 2048 || !CanDrawInto(target)) {
        return Prepared::CANNOT;
    }
    SDL_Rect area{0, 0, target->w, target->h};
    SDL_Rect bounds;
    if (!SDL_IntersectRect(&area, &clip, &bounds) ||
        !SDL_IntersectRect(&bounds, &at, &out.visible) || tint.a == 0) {
        return Prepared::NOTHING;
    }
    out.at = at;
    out.tint = tint;
    out.additive = additive;
    out.variant = nullptr;
    SDL_Surface* texels = texture->Surface();
    if (source.w == 1 && source.h == 1 && texels != nullptr &&
        texels->format->format == SDL_PIXELFORMAT_ARGB8888 && source.x >= 0 && source.y >= 0 &&
        source.x < texels->w && source.y < texels->h) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(texels->pixels) + source.y * texels->pitch);
        out.mode = Blit::Mode::SOLID;
        out.texel = row[source.x];
        return Prepared::DRAW;
    }
    // A tint gets a variant of its own once it is seen again (it is steady: a grey block, a
    // coloured button, a dimmed panel); a tint seen once (fades and particles, whose alpha
    // moves every frame) is applied pixel by pixel, and nothing is kept for it.
    const bool untinted = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
    const uint32_t packed = Pack(tint.a, tint.r, tint.g, tint.b);
    uint32_t key = NO_TINT;
    if (!untinted) {
        Key k{texture->Id(), source, at.w, at.h, packed};
        if (tint.a == 255 || variants_.contains(k)) {
            key = packed;
        } else if (static_cast<int64_t>(at.w) * at.h >= 48 * 48) {
            uint64_t& seen = recentTints_[k];
            key = seen + 1 >= frame_ ? packed : NO_TINT;
            seen = frame_;
        }
    }
    Variant* v = Find(texture, source, at.w, at.h, key);
    if (v == nullptr) {
        return Prepared::CANNOT;
    }
    out.variant = v;
    if (!untinted && key == NO_TINT) {
        out.mode = Blit::Mode::PER_PIXEL;
    } else if (additive) {
        if (key == NO_TINT) {
            EnsurePremultiplied(*v);
        }
        out.mode = Blit::Mode::ADD;
    } else {
        out.mode = key == NO_TINT ? Blit::Mode::STRAIGHT : Blit::Mode::BAKED;
    }
    return Prepared::DRAW;
}

void SoftwareSprites::Draw(SDL_Surface* target, const Blit& b, int fromRow, int toRow) {
    if (!RowsOf(b.visible, fromRow, toRow)) {
        return;
    }
    if (b.mode == Blit::Mode::SOLID) {
        DrawSolid(target, b.visible, b.texel, b.tint, b.additive, fromRow, toRow);
        return;
    }
    const Variant& v = *b.variant;
    const SDL_Color tint = b.tint;
    const int x0 = b.visible.x - b.at.x, x1 = x0 + b.visible.w;
    auto* base = static_cast<uint8_t*>(target->pixels);
    for (int y = fromRow; y < toRow; ++y) {
        uint32_t* dst = reinterpret_cast<uint32_t*>(base + y * target->pitch) + b.at.x;
        const int row = y - b.at.y;
        auto premul = [&] { return v.premul.data() + static_cast<size_t>(row) * v.w; };
        switch (b.mode) {
            case Blit::Mode::PER_PIXEL:
                TintRow(dst + x0, v.Straight(row) + x0, x1 - x0, tint, b.additive);
                break;
            case Blit::Mode::ADD:
                AddRow(dst + x0, premul() + x0, x1 - x0);
                break;
            default: {
                // The blended rim on either side of the opaque core, which is copied as it is.
                // An untinted rim is mixed from the straight pixels, as SDL mixes it.
                const bool straight = b.mode == Blit::Mode::STRAIGHT;
                const uint32_t* src = straight ? v.Straight(row) : premul();
                const Row& r = v.rows[static_cast<size_t>(row)];
                int from = std::clamp(r.opaqueFrom, x0, x1), to = std::clamp(r.opaqueTo, from, x1);
                auto rim = [&](int a, int e) {
                    if (straight) {
                        CompositeStraight(dst + a, src + a, e - a);
                    } else {
                        Composite(dst + a, src + a, e - a, false);
                    }
                };
                if (to <= from) {
                    rim(x0, x1);
                    break;
                }
                rim(x0, from);
                std::memcpy(dst + from, src + from, static_cast<size_t>(to - from) * 4);
                rim(to, x1);
                break;
            }
        }
    }
}

void SoftwareSprites::Fill(SDL_Surface* target, const SDL_Rect& visible, SDL_Color colour,
                           int fromRow, int toRow) {
    // SDL's blended fill premultiplies the colour and mixes it as a tinted white pixel is.
    if (colour.a != 0 && RowsOf(visible, fromRow, toRow)) {
        DrawSolid(target, visible, 0xFFFFFFFFu, colour, false, fromRow, toRow);
    }
}

bool SoftwareSprites::Covers(const Blit& b, const SDL_Rect& area) {
    SDL_Rect inside;
    if (b.additive || !SDL_IntersectRect(&b.visible, &area, &inside) ||
        !SDL_RectEquals(&inside, &area)) {
        return false;
    }
    switch (b.mode) {
        case Blit::Mode::SOLID:
            return b.texel >> 24 == 255 && b.tint.a == 255;
        case Blit::Mode::STRAIGHT:
        case Blit::Mode::BAKED: {
            const int x0 = area.x - b.at.x, x1 = x0 + area.w;
            for (int y = area.y; y < area.y + area.h; ++y) {
                const Row& r = b.variant->rows[static_cast<size_t>(y - b.at.y)];
                if (r.opaqueFrom > x0 || r.opaqueTo < x1) {
                    return false;
                }
            }
            return true;
        }
        default:
            return false;
    }
}

bool SoftwareSprites::Draw(SDL_Surface* target, const SDL_Rect& clip,
                           const std::shared_ptr<const Texture>& texture, RectInt source,
                           SDL_Rect at, SDL_Color tint, bool additive) {
    Blit b;
    switch (Prepare(target, clip, texture, source, at, tint, additive, b)) {
        case Prepared::CANNOT:
            return false;
        case Prepared::NOTHING:
            return true;
        case Prepared::DRAW:
            break;
    }
    Draw(target, b, 0, target->h);
    return true;
}

void SoftwareSprites::EndFrame() {
    for (auto it = variants_.begin(); it != variants_.end();) {
        if (it->second.source.expired() || frame_ - it->second.lastUsed > KEEP_FRAMES) {
            bytes_ -= it->second.Bytes();
            it = variants_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(recentTints_, [&](const auto& entry) { return entry.second + 1 < frame_; });
    if (bytes_ > BUDGET_BYTES) {
        // Least recently drawn first, until the rest fits.
        std::vector<std::pair<uint64_t, Key>> order;
        order.reserve(variants_.size());
        for (const auto& [key, v] : variants_) {
            order.emplace_back(v.lastUsed, key);
        }
        std::sort(order.begin(), order.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [used, key] : order) {
            if (bytes_ <= BUDGET_BYTES) {
                break;
            }
            auto it = variants_.find(key);
            bytes_ -= it->second.Bytes();
            variants_.erase(it);
        }
    }
    ++frame_;
}

}  // namespace engine
