#include "engine/render/RenderTarget.h"

#include <sys/stat.h>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/render/Fonts.h"
#include "engine/render/SoftwareSprites.h"

namespace engine {
namespace {
Uint8 Byte(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
SDL_Color ToSdl(Color c) {
    return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
}
}  // namespace

Result<std::unique_ptr<RenderTarget>> RenderTarget::CreateOffscreen() {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, SCREEN_WIDTH, SCREEN_HEIGHT, 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) {
        return Error{std::string("offscreen surface: ") + SDL_GetError()};
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (renderer == nullptr) {
        SDL_FreeSurface(surface);
        return Error{std::string("offscreen renderer: ") + SDL_GetError()};
    }
    std::unique_ptr<RenderTarget> t(new RenderTarget());
    t->renderer_ = renderer;
    t->ownsRenderer_ = true;
    t->surface_ = surface;
    t->software_ = true;
    t->sprites_ = std::make_unique<SoftwareSprites>();
    return t;
}

std::unique_ptr<RenderTarget> RenderTarget::ForRenderer(SDL_Renderer* renderer) {
    std::unique_ptr<RenderTarget> t(new RenderTarget());
    t->renderer_ = renderer;
    SDL_RendererInfo info;
    t->software_ =
        SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (t->software_) {
        t->sprites_ = std::make_unique<SoftwareSprites>();
    }
    return t;
}

RenderTarget::~RenderTarget() {
    for (auto& [id, u] : textures_) {
        SDL_DestroyTexture(u.texture);
    }
    for (auto& [key, l] : lines_) {
        SDL_DestroyTexture(l.texture);
    }
    for (auto& [key, sc] : scaled_) {
        SDL_DestroyTexture(sc.texture);
    }
    if (ownsRenderer_) {
        SDL_DestroyRenderer(renderer_);
    }
    if (surface_ != nullptr) {
        SDL_FreeSurface(surface_);
    }
}

SDL_Texture* RenderTarget::Upload(const std::shared_ptr<const Texture>& texture) {
    auto it = textures_.find(texture->Id());
    if (it != textures_.end()) {
        return it->second.texture;
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, texture->Surface());
    if (t != nullptr) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    }
    textures_[texture->Id()] = {t, texture};
    return t;
}

SDL_Texture* RenderTarget::ScaledCopy(const std::shared_ptr<const Texture>& texture, RectInt source,
                                      int w, int h) {
    std::string key;
    key.reserve(48);
    for (uint64_t v : {texture->Id(), uint64_t(source.x), uint64_t(source.y), uint64_t(source.w),
                       uint64_t(source.h), uint64_t(w), uint64_t(h)}) {
        key += std::to_string(v);
        key += ',';
    }
    auto it = scaled_.find(key);
    if (it == scaled_.end()) {
        Scaled sc;
        sc.source = texture;
        SDL_Surface* tmp = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Rect src{source.x, source.y, source.w, source.h};
        if (tmp != nullptr && SDL_SoftStretchLinear(texture->Surface(), &src, tmp, nullptr) == 0) {
            sc.texture = SDL_CreateTextureFromSurface(renderer_, tmp);
            if (sc.texture != nullptr) {
                SDL_SetTextureBlendMode(sc.texture, SDL_BLENDMODE_BLEND);
            }
        }
        SDL_FreeSurface(tmp);
        it = scaled_.emplace(std::move(key), sc).first;
    }
    it->second.lastUsed = drawCount_;
    return it->second.texture;
}

RenderTarget::TextLine* RenderTarget::Line(const std::string& font, int pixelSize,
                                           const std::string& text) {
    std::string key = font + '\x1f' + std::to_string(pixelSize) + '\x1f' + text;
    auto it = lines_.find(key);
    if (it == lines_.end()) {
        TextLine line;
        if (TTF_Font* f = Fonts::Get(font, pixelSize)) {
            if (SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), {255, 255, 255, 255})) {
                line.texture = SDL_CreateTextureFromSurface(renderer_, s);
                line.w = s->w;
                line.h = s->h;
                SDL_FreeSurface(s);
                if (line.texture != nullptr) {
                    SDL_SetTextureBlendMode(line.texture, SDL_BLENDMODE_BLEND);
                }
            }
        }
        it = lines_.emplace(std::move(key), line).first;
    }
    it->second.lastUsed = drawCount_;
    return it->second.texture != nullptr ? &it->second : nullptr;
}

void RenderTarget::Purge() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.source.expired()) {
            SDL_DestroyTexture(it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (it->second.source.expired() || drawCount_ - it->second.lastUsed > 120) {
            SDL_DestroyTexture(it->second.texture);
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
    // Text not drawn for a while (a changing score, say) is dropped.
    for (auto it = lines_.begin(); it != lines_.end();) {
        if (drawCount_ - it->second.lastUsed > 120) {
            SDL_DestroyTexture(it->second.texture);
            it = lines_.erase(it);
        } else {
            ++it;
        }
    }
}

void RenderTarget::Draw(const DrawList& list) {
    ++drawCount_;
    int w = SCREEN_WIDTH, h = SCREEN_HEIGHT;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    letterbox_ = Letterbox::Fit(w, h);
    direct_ = plain_ || !sprites_ ? nullptr : DirectSurface();
    sdlPending_ = true;
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    std::fill(std::begin(clip_), std::end(clip_), -2);  // none set yet
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_Color bg = ToSdl(list.Background());
    SDL_Rect vp{letterbox_.viewportX, letterbox_.viewportY, letterbox_.viewportWidth,
                letterbox_.viewportHeight};
    if (!plain_ && vp.x <= 0 && vp.y <= 0 && vp.x + vp.w >= w && vp.y + vp.h >= h) {
        // No bars: one clear to the background instead of black first.
        SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
        SDL_RenderClear(renderer_);
    } else {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
        SDL_RenderFillRect(renderer_, &vp);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    const std::vector<DrawCommand>& commands = list.Commands();
    for (size_t i = 0; i < commands.size(); ++i) {
        const DrawCommand& c = commands[i];
        if (direct_ != nullptr && IsAdditiveRun(c)) {
            i = DrawAdditiveRun(commands, i) - 1;
            continue;
        }
        ApplyClip(c);
        switch (c.kind) {
            case DrawKind::SPRITE:
                DrawSprite(c);
                break;
            case DrawKind::FILL_RECT:
                DrawRect(c, true);
                break;
            case DrawKind::OUTLINE_RECT:
                DrawRect(c, false);
                break;
            case DrawKind::TEXT:
                DrawText(list, c);
                break;
            case DrawKind::LINE:
                DrawLine(c);
                break;
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    // The picture is whole when Draw returns (screenshots read the surface next).
    FlushSdl();
    if (sprites_) {
        sprites_->EndFrame();
    }
    if (drawCount_ % 60 == 0) {
        Purge();
    }
}

bool RenderTarget::IsAdditiveRun(const DrawCommand& c) {
    return c.kind == DrawKind::SPRITE && c.additive && c.rotation == 0.0f && !c.flipX && !c.flipY;
}

// Light added to light gives the same sum in any order (each colour capped at 255), so a run of
// additive sprites (a spark shower, a sucker's stream) is drawn top row first: neighbours on
// screen are then neighbours in memory, instead of two thousand jumps across the surface.
size_t RenderTarget::DrawAdditiveRun(const std::vector<DrawCommand>& commands, size_t first) {
    const DrawCommand& head = commands[first];
    size_t end = first + 1;
    while (end < commands.size() && IsAdditiveRun(commands[end]) &&
           commands[end].clipped == head.clipped &&
           (!head.clipped || commands[end].clip == head.clip)) {
        ++end;
    }
    runOrder_.clear();
    for (size_t k = first; k < end; ++k) {
        runOrder_.push_back(static_cast<uint32_t>(k));
    }
    std::stable_sort(runOrder_.begin(), runOrder_.end(), [&](uint32_t a, uint32_t b) {
        const ScreenRect& ra = commands[a].rect;
        const ScreenRect& rb = commands[b].rect;
        return ra.y + ra.h > rb.y + rb.h;  // logical y is up: higher first
    });
    ApplyClip(head);
    for (uint32_t k : runOrder_) {
        DrawSprite(commands[k]);
    }
    return end;
}

SDL_Surface* RenderTarget::DirectSurface() const {
    SDL_Surface* s = surface_;
    if (s == nullptr) {
        // The window's software renderer draws into the window's own surface.
        SDL_Window* window = SDL_RenderGetWindow(renderer_);
        s = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    }
    return SoftwareSprites::CanDrawInto(s) ? s : nullptr;
}

void RenderTarget::FlushSdl() {
    if (sdlPending_) {
        SDL_RenderFlush(renderer_);
        sdlPending_ = false;
    }
}

size_t RenderTarget::SpriteCacheBytes() const {
    return sprites_ ? sprites_->CachedBytes() : 0;
}

void RenderTarget::ApplyClip(const DrawCommand& c) {
    // Nothing is drawn on the bars, and masks clip inside the screen.
    ScreenRect r{0, 0, static_cast<float>(SCREEN_WIDTH), static_cast<float>(SCREEN_HEIGHT)};
    if (c.clipped) {
        r = r.Intersect(c.clip);
    }
    Vector2 a = letterbox_.LogicalToDevice({r.x, r.y + r.h});
    Vector2 b = letterbox_.LogicalToDevice({r.x + r.w, r.y});
    SDL_Rect clip{static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)), 0, 0};
    clip.w = std::max(0, static_cast<int>(std::lround(b.x)) - clip.x);
    clip.h = std::max(0, static_cast<int>(std::lround(b.y)) - clip.y);
    if (clip.w == 0 || clip.h == 0) {
        clip = {-1, -1, 1, 1};  // an empty mask hides everything
    }
    if (clip.x == clip_[0] && clip.y == clip_[1] && clip.w == clip_[2] && clip.h == clip_[3]) {
        return;
    }
    clip_[0] = clip.x;
    clip_[1] = clip.y;
    clip_[2] = clip.w;
    clip_[3] = clip.h;
    SDL_RenderSetClipRect(renderer_, &clip);
}

void RenderTarget::DrawSprite(const DrawCommand& c) {
    SDL_Color col = ToSdl(c.color);
    SDL_Rect src{c.source.x, c.source.y, c.source.w, c.source.h};
    float s = letterbox_.scale;
    Vector2 topLeft = letterbox_.LogicalToDevice({c.rect.x, c.rect.y + c.rect.h});
    SDL_FRect dst{topLeft.x, topLeft.y, c.rect.w * s, c.rect.h * s};
    const bool upright = c.rotation == 0.0f && !c.flipX && !c.flipY;
    // Edges are rounded, not sizes: pieces that share an edge (nine-slices, tiles) meet
    // without a gap or an overlap.
    int x0 = static_cast<int>(std::lround(dst.x)), y0 = static_cast<int>(std::lround(dst.y));
    int w = static_cast<int>(std::lround(dst.x + dst.w)) - x0;
    int h = static_cast<int>(std::lround(dst.y + dst.h)) - y0;
    if (upright && direct_ != nullptr) {
        FlushSdl();
        SDL_Rect clip{clip_[0], clip_[1], clip_[2], clip_[3]};
        if (sprites_->Draw(direct_, clip, c.texture, c.source, {x0, y0, w, h}, col, c.additive)) {
            return;
        }
    }
    SDL_Texture* t = Upload(c.texture);
    if (t == nullptr) {
        return;
    }
    sdlPending_ = true;
    SDL_SetTextureColorMod(t, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(t, col.a);
    SDL_SetTextureBlendMode(t, c.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
    if (upright) {
        if (software_ && w > 0 && h > 0 && w <= 2048 && h <= 2048) {
            // Unscaled pieces are drawn at the same rounded edges as scaled ones.
            bool unscaled = w == src.w && h == src.h;
            if (SDL_Texture* tex = unscaled ? t : ScaledCopy(c.texture, c.source, w, h)) {
                SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
                SDL_SetTextureAlphaMod(tex, col.a);
                SDL_SetTextureBlendMode(tex, c.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
                SDL_Rect at{x0, y0, w, h};
                SDL_RenderCopy(renderer_, tex, unscaled ? &src : nullptr, &at);
                return;
            }
        }
        SDL_RenderCopyF(renderer_, t, &src, &dst);
        return;
    }
    SDL_FPoint center{(c.pivot.x - c.rect.x) * s, (c.rect.y + c.rect.h - c.pivot.y) * s};
    int flip = (c.flipX ? SDL_FLIP_HORIZONTAL : 0) | (c.flipY ? SDL_FLIP_VERTICAL : 0);
    SDL_RenderCopyExF(renderer_, t, &src, &dst, -c.rotation, &center,
                      static_cast<SDL_RendererFlip>(flip));
}

void RenderTarget::DrawRect(const DrawCommand& c, bool filled) {
    sdlPending_ = true;
    SDL_Color col = ToSdl(c.color);
    SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
    float s = letterbox_.scale;
    Vector2 tl = letterbox_.LogicalToDevice({c.rect.x, c.rect.y + c.rect.h});
    SDL_FRect r{tl.x, tl.y, c.rect.w * s, c.rect.h * s};
    if (filled) {
        SDL_RenderFillRectF(renderer_, &r);
        return;
    }
    float t = std::max(1.0f, c.thickness * s);
    t = std::min({t, r.w * 0.5f, r.h * 0.5f});
    SDL_FRect sides[4] = {{r.x, r.y, r.w, t},
                          {r.x, r.y + r.h - t, r.w, t},
                          {r.x, r.y + t, t, r.h - 2 * t},
                          {r.x + r.w - t, r.y + t, t, r.h - 2 * t}};
    SDL_RenderFillRectsF(renderer_, sides, 4);
}

void RenderTarget::DrawText(const DrawList& list, const DrawCommand& c) {
    const DrawList::TextItem& item = list.TextOf(c);
    TextLayout layout = Fonts::Layout(item.text, item.style, c.rect.w);
    if (layout.lines.empty()) {
        return;
    }
    float s = letterbox_.scale;
    int devSize = std::max(1, static_cast<int>(std::lround(item.style.size * s)));
    float top = c.rect.y + c.rect.h;  // logical, y up
    switch (item.style.verticalAlign) {
        case TextVerticalAlign::TOP:
            break;
        case TextVerticalAlign::MIDDLE:
            top = c.rect.y + c.rect.h * 0.5f + layout.height * 0.5f;
            break;
        case TextVerticalAlign::BOTTOM:
            top = c.rect.y + layout.height;
            break;
    }
    sdlPending_ = true;
    SDL_Color col = ToSdl(c.color);
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const std::string& text = layout.lines[i].text;
        if (text.empty()) {
            continue;
        }
        TextLine* line = Line(item.style.font, devSize, text);
        if (line == nullptr) {
            continue;
        }
        float lineW = line->w / s;  // logical width of what is drawn
        float x = c.rect.x;
        if (item.style.align == TextAlign::CENTER) {
            x = c.rect.x + (c.rect.w - lineW) * 0.5f;
        } else if (item.style.align == TextAlign::RIGHT) {
            x = c.rect.x + c.rect.w - lineW;
        }
        float lineTop = top - layout.lineHeight * static_cast<float>(i);
        Vector2 d = letterbox_.LogicalToDevice({x, lineTop});
        SDL_Rect dst{static_cast<int>(std::lround(d.x)), static_cast<int>(std::lround(d.y)),
                     line->w, line->h};
        SDL_SetTextureColorMod(line->texture, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(line->texture, col.a);
        SDL_RenderCopy(renderer_, line->texture, nullptr, &dst);
    }
}

void RenderTarget::DrawLine(const DrawCommand& c) {
    Vector2 a = letterbox_.LogicalToDevice({c.rect.x, c.rect.y});
    Vector2 b = letterbox_.LogicalToDevice({c.rect.w, c.rect.h});
    Vector2 d = b - a;
    float len = d.Magnitude();
    if (len < 0.01f) {
        return;
    }
    float half = std::max(0.5f, c.thickness * letterbox_.scale * 0.5f);
    Vector2 n{-d.y / len * half, d.x / len * half};
    SDL_Color ca = ToSdl(c.color), cb = ToSdl(c.color2);
    SDL_Vertex v[4] = {{{a.x + n.x, a.y + n.y}, ca, {0, 0}},
                       {{a.x - n.x, a.y - n.y}, ca, {0, 0}},
                       {{b.x - n.x, b.y - n.y}, cb, {0, 0}},
                       {{b.x + n.x, b.y + n.y}, cb, {0, 0}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    sdlPending_ = true;
    SDL_RenderGeometry(renderer_, nullptr, v, 4, idx, 6);
}

Color RenderTarget::PixelAt(int x, int y) const {
    if (surface_ == nullptr || x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT) {
        return Color::Clear();
    }
    int row = SCREEN_HEIGHT - 1 - y;
    const auto* p = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(surface_->pixels) + row * surface_->pitch);
    uint32_t v = p[x];
    return Color::FromBytes((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, (v >> 24) & 0xFF);
}

Status RenderTarget::SavePng(const std::string& path) const {
    if (surface_ == nullptr) {
        return MakeError("only the offscreen target saves pictures");
    }
    // The screen is opaque: write RGB so viewers show it as it was drawn.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_RGB24, 0);
    if (rgb == nullptr) {
        return MakeError(std::string("screenshot: ") + SDL_GetError());
    }
    // Only a regular file is replaced: a device or FIFO named by a script stays as it is.
    if (struct stat st{}; ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        SDL_FreeSurface(rgb);
        return MakeError("screenshot '" + path + "' is not a regular file; not replaced");
    }
    std::string tmp = path + ".tmp";
    int rc = IMG_SavePNG(rgb, tmp.c_str());
    SDL_FreeSurface(rgb);
    if (rc != 0) {
        std::remove(tmp.c_str());
        return MakeError("screenshot '" + path + "' cannot be written: " + IMG_GetError());
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return MakeError("screenshot '" + path + "' cannot be written");
    }
    return {};
}

}  // namespace engine
