/*
 * Turns a DrawList of logical-screen commands into pixels through SDL. Draw fits the letterbox,
 * then takes one of two routes: when a surface can be written directly, DrawDirect plans the
 * commands into steps_ and horizontal bands carry them out in parallel; otherwise the commands go
 * through the SDL renderer one by one. Both routes map coordinates through letterbox_, so Draw has
 * to set it first, and both share the cache of rendered text lines. Scaled copies and text lines
 * carry the drawCount_ of their last use, by which Purge drops them.
 */
#include "engine/render/RenderTarget.h"

#include <sys/stat.h>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/render/BandPool.h"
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

// One planned piece of DrawDirect's work. `kind` decides which of the other fields mean anything.
// Steps stay in list order, since later ones blend over earlier ones.
struct RenderTarget::Step {
    enum class Kind : uint8_t {
        CLEAR,  // `rect` set to `pixel`
        BLIT,   // a sprite or a line of text
        FILL,   // `rect` (clipped) blended with `colour`
        LINE,   // a quad of `vertices` inside the clip `rect`, by the band's renderer
        SDL,    // `command` drawn by SDL on the calling thread
    };
    Kind kind = Kind::SDL;
    // Index into the list's commands, read only for SDL steps, and good only during the Draw that
    // planned it.
    uint32_t command = 0;
    SDL_Rect rect{};
    SDL_Color colour{};
    // Already in the surface's own pixel format, so a band stores it without converting.
    uint32_t pixel = 0;
    SoftwareSprites::Blit blit;
    SDL_Vertex vertices[4]{};
};

// Rows [top, bottom) of the surface, with a renderer of their own for lines (on a view of the
// whole surface).
struct RenderTarget::Band {
    // Bands of one frame share no row, which is what lets threads write to the surface at the same
    // time without locks.
    int top = 0;
    int bottom = 0;
    // Borrows the pixels of the surface being drawn into, so it has to be dropped when that
    // surface changes. It and the renderer stay null until a frame contains a line.
    SDL_Surface* view = nullptr;
    SDL_Renderer* renderer = nullptr;
};

RenderTarget::RenderTarget() = default;

// Makes a target that owns both its surface and the software renderer drawing into it. If the
// renderer fails, the surface is freed here, as no target exists yet to do it.
Result<std::unique_ptr<RenderTarget>> RenderTarget::CreateOffscreen() {
    // PixelAt takes the channels apart by fixed shifts, so it depends on this pixel format.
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

// Wraps a renderer that stays the caller's: ownsRenderer_ is not set, so the destructor leaves it
// alone and it has to outlive the target. No surface_ is set either, and without one PixelAt
// answers a clear colour and SavePng an error.
std::unique_ptr<RenderTarget> RenderTarget::ForRenderer(SDL_Renderer* renderer) {
    std::unique_ptr<RenderTarget> t(new RenderTarget());
    t->renderer_ = renderer;
    SDL_RendererInfo info;
    // `info` is read only if the query succeeded; a failed query counts as not software.
    t->software_ =
        SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // Having sprites_ is what later allows Draw to try the direct route.
    if (t->software_) {
        t->sprites_ = std::make_unique<SoftwareSprites>();
    }
    return t;
}

// The order matters: destroying a renderer also frees its textures, so they go first, and the
// bands' views and the renderer use the surface's pixels, so the surface goes last.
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
    FreeBands();
    if (ownsRenderer_) {
        SDL_DestroyRenderer(renderer_);
    }
    if (surface_ != nullptr) {
        SDL_FreeSurface(surface_);
    }
}

// Gives the SDL copy of a whole texture, uploading it once per texture id. A failed upload is
// stored as null too, so it is not tried again while the entry lasts.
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
    // The entry only watches its source and does not keep it alive; Purge relies on that to see
    // when the texture has gone.
    textures_[texture->Id()] = {t, texture};
    return t;
}

// Gives a copy of one piece of a texture, stretched on the CPU to exactly w by h device pixels, so
// that drawing it needs no scaling. Each different size is an entry of its own. The result is null
// if any stage failed, and DrawSprite then lets SDL scale the full texture.
SDL_Texture* RenderTarget::ScaledCopy(const std::shared_ptr<const Texture>& texture, RectInt source,
                                      int w, int h) {
    std::string key;
    key.reserve(48);
    for (uint64_t v : {texture->Id(), uint64_t(source.x), uint64_t(source.y), uint64_t(source.w),
                       uint64_t(source.h), uint64_t(w), uint64_t(h)}) {
        // The comma keeps neighbouring numbers apart: without it, 1 then 23 would give the same
        // key as 12 then 3.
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
        // The texture has its own copy of the pixels, so the temporary surface can go whether or
        // not the stretch worked.
        SDL_FreeSurface(tmp);
        it = scaled_.emplace(std::move(key), sc).first;
    }
    it->second.lastUsed = drawCount_;
    return it->second.texture;
}

// Gives one line of text as a picture, rendered once per font, pixel size and text. A line that
// could not be rendered is kept without a picture and answered as null, so callers skip it and it
// is not rendered again on each draw.
RenderTarget::TextLine* RenderTarget::Line(const std::string& font, int pixelSize,
                                           const std::string& text) {
    std::string key = font + '\x1f' + std::to_string(pixelSize) + '\x1f' + text;
    auto it = lines_.find(key);
    if (it == lines_.end()) {
        TextLine line;
        // Rendered in white because the tint multiplies: white times the text's colour is that
        // colour, so one picture serves text of any colour.
        if (TTF_Font* f = Fonts::Get(font, pixelSize)) {
            line.picture = Texture::FromSurface(
                TTF_RenderUTF8_Blended(f, text.c_str(), {255, 255, 255, 255}), "text");
            if (line.picture) {
                line.w = line.picture->Width();
                line.h = line.picture->Height();
            }
        }
        it = lines_.emplace(std::move(key), line).first;
    }
    it->second.lastUsed = drawCount_;
    return it->second.picture ? &it->second : nullptr;
}

// Draw calls this on every 60th draw, so a line or scaled copy goes between 121 and 180 draws
// after its last use. Full uploads have no age limit and stay as long as their source texture
// lives.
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

// Draws one whole frame, replacing what was there. The state set up before the two routes part
// (letterbox, direct surface, clip, pending flag) is read by nearly every helper below.
void RenderTarget::Draw(const DrawList& list) {
    ++drawCount_;
    int w = SCREEN_WIDTH, h = SCREEN_HEIGHT;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // Fitted again on each draw because the output may have changed size; it has to come before
    // any mapping of coordinates.
    letterbox_ = Letterbox::Fit(w, h);
    direct_ = plain_ || !sprites_ ? nullptr : DirectSurface();
    // Set although nothing is drawn yet: the clear below is queued without touching the flag, and
    // the flush at the end must still happen in a frame with no commands.
    sdlPending_ = true;
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    // DeviceClip's sizes are at least 1, so -2 matches no real clip and the first ApplyClip always
    // reaches SDL, whose clip was just switched off.
    std::fill(std::begin(clip_), std::end(clip_), -2);  // none set yet
    // The background has to overwrite the old picture, not blend with it; blending is switched on
    // once it is down.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    if (direct_ != nullptr) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        DrawDirect(list);
    } else {
        SDL_Color bg = ToSdl(list.Background());
        SDL_Rect vp{letterbox_.viewportX, letterbox_.viewportY, letterbox_.viewportWidth,
                    letterbox_.viewportHeight};
        // True when the letterbox's viewport covers the whole output, so there are no bars to
        // paint.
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
        for (const DrawCommand& c : list.Commands()) {
            ApplyClip(c);
            DrawCommandWithSdl(list, c);
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    // The picture is whole when Draw returns (screenshots read the surface next).
    FlushSdl();
    if (sprites_) {
        sprites_->EndFrame();
    }
    // By now the queue is flushed, so no waiting copy still refers to a texture that Purge
    // destroys.
    if (drawCount_ % 60 == 0) {
        Purge();
    }
}

// Draws one command by SDL, for either route. The helpers draw under the renderer's current clip,
// so ApplyClip has to be called for the same command first.
void RenderTarget::DrawCommandWithSdl(const DrawList& list, const DrawCommand& c) {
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

// Works in three stages: plan each command into steps on this thread, where the text and sprite
// caches can change without locking; get the bands ready; then play the steps in order. Runs of
// steps the bands can draw are shared among threads, and each SDL step is drawn alone between two
// runs.
void RenderTarget::DrawDirect(const DrawList& list) {
    SDL_Surface* s = direct_;
    steps_.clear();
    // The clear is a step too, so that each band clears its own rows.
    SDL_Color bg = ToSdl(list.Background());
    SDL_Rect all{0, 0, s->w, s->h};
    SDL_Rect vp{letterbox_.viewportX, letterbox_.viewportY, letterbox_.viewportWidth,
                letterbox_.viewportHeight};
    auto clear = [&](const SDL_Rect& r, SDL_Color c) {
        Step& step = steps_.emplace_back();
        step.kind = Step::Kind::CLEAR;
        step.rect = r;
        step.pixel = SDL_MapRGBA(s->format, c.r, c.g, c.b, 255);
    };
    SDL_Rect inside;
    // False when the viewport misses the surface altogether; then only the black clear is planned.
    // When the viewport covers the surface, only the background clear is.
    const bool screen = SDL_IntersectRect(&all, &vp, &inside);
    if (!screen || !SDL_RectEquals(&inside, &all)) {
        clear(all, {0, 0, 0, 255});  // the bars
    }
    if (screen) {
        clear(inside, bg);
    }
    const std::vector<DrawCommand>& commands = list.Commands();
    bool lines = false;
    for (size_t i = 0; i < commands.size(); ++i) {
        PlanCommand(list, static_cast<uint32_t>(i));
        lines = lines || commands[i].kind == DrawKind::LINE;
    }
    // A backdrop that covers the screen with opaque pixels leaves nothing of the clear to see.
    size_t clears = 0;
    // Clears are planned before any command, so they all stand at the front: one or two of them.
    // Only the very next step can make them needless, since anything else drawn first might blend
    // with them.
    while (clears < steps_.size() && steps_[clears].kind == Step::Kind::CLEAR) {
        ++clears;
    }
    if (clears < steps_.size() && steps_[clears].kind == Step::Kind::BLIT) {
        const SoftwareSprites::Blit& backdrop = steps_[clears].blit;
        // Each clear is tested by itself: a backdrop covering just the picture area removes the
        // background clear but leaves the black one for the bars. `backdrop` refers into the
        // vector being shortened, which works because every clear stands before it and is tested
        // before its slot can be overwritten; for later steps the kind test fails first.
        std::erase_if(steps_, [&](const Step& step) {
            return step.kind == Step::Kind::CLEAR && SoftwareSprites::Covers(backdrop, step.rect);
        });
    }
    PrepareBands(lines);
    // A positive threads_ overrides the shared pool's own number.
    const int threads = threads_ > 0 ? threads_ : BandPool::Shared().Threads();
    // With steps BLIT, FILL, SDL, LINE, the bands draw steps 0 and 1, this thread draws step 2,
    // and the bands then draw step 3.
    for (size_t i = 0; i < steps_.size();) {
        if (steps_[i].kind == Step::Kind::SDL) {
            const DrawCommand& c = commands[steps_[i].command];
            ApplyClip(c);
            DrawCommandWithSdl(list, c);
            // SDL only queues its drawing. The bands write pixels at once, so without this flush
            // the next run would land underneath this command instead of on top.
            FlushSdl();
            ++i;
            continue;
        }
        size_t end = i;
        while (end < steps_.size() && steps_[end].kind != Step::Kind::SDL) {
            ++end;
        }
        // `i` and `end` are captured by reference and the next SDL step writes to the same
        // surface, so this relies on Run returning only when every band is finished.
        BandPool::Shared().Run(static_cast<int>(bands_.size()), threads,
                               [&](int b) { DrawBand(bands_[static_cast<size_t>(b)], i, end); });
        i = end;
    }
}

// Adds the steps for one command: none if nothing would show, several for outlines and text, or
// one SDL step when the direct route cannot draw it. The clip is worked into each step, because
// bands run apart and share no current clip.
void RenderTarget::PlanCommand(const DrawList& list, uint32_t index) {
    const DrawCommand& c = list.Commands()[index];
    const SDL_Rect clip = DeviceClip(c);
    const SDL_Color col = ToSdl(c.color);
    auto bySdl = [&] {
        Step& step = steps_.emplace_back();
        step.kind = Step::Kind::SDL;
        step.command = index;
    };
    switch (c.kind) {
        case DrawKind::SPRITE: {
            // A Blit is prepared from an upright rectangle only, so turned or mirrored sprites go
            // to SDL.
            if (c.rotation != 0.0f || c.flipX || c.flipY) {
                bySdl();
                return;
            }
            SDL_Rect at;
            SpriteRect(c, at);
            Step step;
            step.kind = Step::Kind::BLIT;
            // NOTHING adds no step. CANNOT falls back to SDL in the same place of the order, so
            // what overlaps still overlaps correctly.
            switch (sprites_->Prepare(direct_, clip, c.texture, c.source, at, col, c.additive,
                                      step.blit)) {
                case SoftwareSprites::Prepared::DRAW:
                    steps_.push_back(step);
                    break;
                case SoftwareSprites::Prepared::NOTHING:
                    break;
                case SoftwareSprites::Prepared::CANNOT:
                    bySdl();
                    break;
            }
            return;
        }
        case DrawKind::FILL_RECT:
        case DrawKind::OUTLINE_RECT: {
            SDL_FRect sides[4];
            int n = 0;
            float s = letterbox_.scale;
            // Logical y runs up and device y down, so the device's top left corner is the logical
            // rectangle's y plus its height.
            Vector2 tl = letterbox_.LogicalToDevice({c.rect.x, c.rect.y + c.rect.h});
            SDL_FRect r{tl.x, tl.y, c.rect.w * s, c.rect.h * s};
            if (c.kind == DrawKind::FILL_RECT) {
                sides[n++] = r;
            } else {
                // The border is at least one device pixel and at most half the rectangle, so
                // opposite sides do not cross. Thickness 2 at scale 0.25 gives 0.5, raised to 1;
                // on a rectangle 3 pixels high it cannot exceed 1.5.
                float t = std::max(1.0f, c.thickness * s);
                t = std::min({t, r.w * 0.5f, r.h * 0.5f});
                // Top and bottom take the full width and the left and right strips leave the
                // corners out; strips that overlapped would blend a translucent colour twice
                // there. DrawRect builds the same four strips, so change both together.
                sides[n++] = {r.x, r.y, r.w, t};
                sides[n++] = {r.x, r.y + r.h - t, r.w, t};
                sides[n++] = {r.x, r.y + t, t, r.h - 2 * t};
                sides[n++] = {r.x + r.w - t, r.y + t, t, r.h - 2 * t};
            }
            PlanRects(sides, n, clip, col);
            return;
        }
        case DrawKind::TEXT:
            if (!PlanText(list, c, clip)) {
                bySdl();
            }
            return;
        case DrawKind::LINE: {
            Step step;
            step.kind = Step::Kind::LINE;
            step.rect = clip;
            bool drawn = false;
            // Leaves `drawn` false for a line too short to have a direction, and no step is added.
            LineQuad(c, step.vertices, drawn);
            if (drawn) {
                steps_.push_back(step);
            }
            return;
        }
    }
}

// As SDL's software renderer fills rectangles: corner and size each cut to whole pixels (the
// size at least one), then clipped.
void RenderTarget::PlanRects(const SDL_FRect* rects, int count, const SDL_Rect& clip,
                             SDL_Color colour) {
    SDL_Rect area{0, 0, direct_->w, direct_->h}, bounds;
    // A fully transparent fill changes nothing when blended, so it gets no step.
    if (colour.a == 0 || !SDL_IntersectRect(&area, &clip, &bounds)) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        const SDL_FRect& f = rects[i];
        // A rectangle at x 10.7 and 0.4 wide becomes column 10, one pixel wide, so thin rectangles
        // do not vanish.
        SDL_Rect r{static_cast<int>(f.x), static_cast<int>(f.y), std::max(static_cast<int>(f.w), 1),
                   std::max(static_cast<int>(f.h), 1)};
        Step step;
        step.kind = Step::Kind::FILL;
        step.colour = colour;
        if (SDL_IntersectRect(&bounds, &r, &step.rect)) {
            steps_.push_back(step);
        }
    }
}

// Each line of text is a picture drawn as a sprite is, tinted by the text's colour.
bool RenderTarget::PlanText(const DrawList& list, const DrawCommand& c, const SDL_Rect& clip) {
    const DrawList::TextItem& item = list.TextOf(c);
    TextLayout layout = Fonts::Layout(item.text, item.style, c.rect.w);
    // Remembers where this text's steps begin, so they can be taken back if a later line cannot be
    // drawn.
    const size_t first = steps_.size();
    float s = letterbox_.scale;
    // Text is rendered at its device size and never stretched: size 20 at scale 1.5 is rendered at
    // 30 pixels.
    int devSize = std::max(1, static_cast<int>(std::lround(item.style.size * s)));
    float top = c.rect.y + c.rect.h;  // logical, y up
    // `top` is the upper edge of the block of lines. For a rectangle at y 100 and 60 high with a
    // layout 20 high, it is 160 for TOP, 140 for MIDDLE and 120 for BOTTOM.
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
    const SDL_Color col = ToSdl(c.color);
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const std::string& text = layout.lines[i].text;
        // An empty line draws nothing but still takes up its height, because positions come from
        // the index `i`.
        if (text.empty()) {
            continue;
        }
        TextLine* line = Line(item.style.font, devSize, text);
        if (line == nullptr) {
            continue;
        }
        // The picture is measured in device pixels, so it is divided by the scale before it is
        // aligned in the logical rectangle.
        float lineW = line->w / s;  // logical width of what is drawn
        float x = c.rect.x;
        if (item.style.align == TextAlign::CENTER) {
            x = c.rect.x + (c.rect.w - lineW) * 0.5f;
        } else if (item.style.align == TextAlign::RIGHT) {
            x = c.rect.x + c.rect.w - lineW;
        }
        float lineTop = top - layout.lineHeight * static_cast<float>(i);
        Vector2 d = letterbox_.LogicalToDevice({x, lineTop});
        SDL_Rect at{static_cast<int>(std::lround(d.x)), static_cast<int>(std::lround(d.y)), line->w,
                    line->h};
        Step step;
        step.kind = Step::Kind::BLIT;
        switch (sprites_->Prepare(direct_, clip, line->picture, {0, 0, line->w, line->h}, at, col,
                                  false, step.blit)) {
            case SoftwareSprites::Prepared::DRAW:
                steps_.push_back(step);
                break;
            case SoftwareSprites::Prepared::NOTHING:
                break;
            case SoftwareSprites::Prepared::CANNOT:
                // The false result makes the caller hand the whole command to SDL; lines left
                // planned here would be drawn twice.
                steps_.resize(first);
                return false;
        }
    }
    return true;
}

// Bands are kept from frame to frame and rebuilt only when the surface's pixels, pitch or size
// differ, since the views point straight at those pixels. Renderers are made only once a frame
// holds a line.
void RenderTarget::PrepareBands(bool withRenderers) {
    SDL_Surface* s = direct_;
    if (s->pixels != bandPixels_ || s->pitch != bandPitch_ || s->w != bandWidth_ ||
        s->h != bandHeight_) {
        FreeBands();
        bandPixels_ = s->pixels;
        bandPitch_ = s->pitch;
        bandWidth_ = s->w;
        bandHeight_ = s->h;
        // Bands of about 120 rows: half a megabyte of a full-size frame each, and enough of
        // them that the threads finish together.
        const int count = std::clamp(s->h / 120, 1, 16);
        for (int i = 0; i < count; ++i) {
            // Both bounds come from the same formula, so bands meet exactly and the last ends at
            // the surface's height. 370 rows make 3 bands, starting at 0, 123 and 246.
            bands_.push_back({s->h * i / count, s->h * (i + 1) / count});
        }
    }
    if (!withRenderers) {
        return;
    }
    for (Band& b : bands_) {
        if (b.view != nullptr) {
            continue;
        }
        // Each band's renderer sees the whole surface and is kept to the band's rows by its
        // clip: SDL then rasterises a line exactly as it does for the whole frame (cut at a
        // surface's edge, it would round the line's ends differently).
        b.view = SDL_CreateRGBSurfaceWithFormatFrom(s->pixels, s->w, s->h, 32, s->pitch,
                                                    s->format->format);
        b.renderer = b.view != nullptr ? SDL_CreateSoftwareRenderer(b.view) : nullptr;
        if (b.renderer != nullptr) {
            SDL_SetRenderDrawBlendMode(b.renderer, SDL_BLENDMODE_BLEND);
        }
    }
}

// Each renderer goes before the view it draws into. Freeing a view leaves the surface's pixels
// alone, as it only borrowed them. The null bandPixels_ makes the next PrepareBands build the
// bands anew.
void RenderTarget::FreeBands() {
    for (Band& b : bands_) {
        if (b.renderer != nullptr) {
            SDL_DestroyRenderer(b.renderer);
        }
        if (b.view != nullptr) {
            SDL_FreeSurface(b.view);
        }
    }
    bands_.clear();
    bandPixels_ = nullptr;
}

// Plays steps [first, end) on the rows of one band, on whichever thread the pool gives it. The
// steps are only read, and each band goes through them in the same order, so every pixel is
// blended in list order however the threads are timed.
void RenderTarget::DrawBand(Band& band, size_t first, size_t end) {
    SDL_Surface* s = direct_;
    // Lines wait in the band renderer's queue, while the other steps write at once. Flushing
    // before those steps keeps the order, and neighbouring lines still go out as one batch.
    bool linesPending = false;
    auto flushLines = [&] {
        if (linesPending) {
            SDL_RenderFlush(band.renderer);
            linesPending = false;
        }
    };
    for (size_t i = first; i < end; ++i) {
        const Step& step = steps_[i];
        switch (step.kind) {
            case Step::Kind::CLEAR: {
                flushLines();
                const int from = std::max(band.top, step.rect.y);
                const int to = std::min(band.bottom, step.rect.y + step.rect.h);
                for (int y = from; y < to; ++y) {
                    // The pitch counts bytes and may be more than four times the width, so the row
                    // is found in bytes and only then indexed by pixel.
                    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) +
                                                            static_cast<size_t>(y) * s->pitch);
                    std::fill(row + step.rect.x, row + step.rect.x + step.rect.w, step.pixel);
                }
                break;
            }
            case Step::Kind::BLIT:
                flushLines();
                SoftwareSprites::Draw(s, step.blit, band.top, band.bottom);
                break;
            case Step::Kind::FILL:
                flushLines();
                SoftwareSprites::Fill(s, step.rect, step.colour, band.top, band.bottom);
                break;
            case Step::Kind::LINE: {
                // Cuts the line's clip to this band's rows; without that, its renderer would write
                // into rows another thread may be drawing.
                SDL_Rect rows{0, band.top, s->w, band.bottom - band.top}, clip;
                if (band.renderer == nullptr || !SDL_IntersectRect(&rows, &step.rect, &clip)) {
                    break;
                }
                SDL_RenderSetClipRect(band.renderer, &clip);
                // Two triangles sharing the diagonal from corner 0 to corner 2, which fits the
                // order LineQuad puts the corners in.
                static constexpr int INDICES[6] = {0, 1, 2, 0, 2, 3};
                SDL_RenderGeometry(band.renderer, nullptr, step.vertices, 4, INDICES, 6);
                linesPending = true;
                break;
            }
            // Does not occur here, because DrawDirect ends a run at each SDL step.
            case Step::Kind::SDL:
                break;
        }
    }
    // Lines at the end of the run have to be in the surface before the next SDL step draws over
    // them or the picture is read.
    flushLines();
}

// Gives the surface the bands may write to, or null to send the whole frame through SDL. Draw asks
// again every time, because a window's surface can be replaced when the window is resized.
SDL_Surface* RenderTarget::DirectSurface() const {
    SDL_Surface* s = surface_;
    if (s == nullptr) {
        // The window's software renderer draws into the window's own surface.
        SDL_Window* window = SDL_RenderGetWindow(renderer_);
        s = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    }
    return SoftwareSprites::CanDrawInto(s) ? s : nullptr;
}

// Does nothing unless something was queued since the last flush. Any helper that queues drawing on
// renderer_ has to set sdlPending_, or its work may come out late.
void RenderTarget::FlushSdl() {
    if (sdlPending_) {
        SDL_RenderFlush(renderer_);
        sdlPending_ = false;
    }
}

size_t RenderTarget::SpriteCacheBytes() const {
    return sprites_ ? sprites_->CachedBytes() : 0;
}

// Gives the device pixels a command may touch: the letterboxed screen, cut by the command's mask
// if it has one. Both routes use it, so they clip alike.
SDL_Rect RenderTarget::DeviceClip(const DrawCommand& c) const {
    // Nothing is drawn on the bars, and masks clip inside the screen.
    ScreenRect r{0, 0, static_cast<float>(SCREEN_WIDTH), static_cast<float>(SCREEN_HEIGHT)};
    if (c.clipped) {
        r = r.Intersect(c.clip);
    }
    Vector2 a = letterbox_.LogicalToDevice({r.x, r.y + r.h});
    Vector2 b = letterbox_.LogicalToDevice({r.x + r.w, r.y});
    SDL_Rect clip{static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)), 0, 0};
    // The size is the difference of two rounded edges, so masks that share an edge also share it
    // in pixels. The max turns a reversed rectangle into an empty one.
    clip.w = std::max(0, static_cast<int>(std::lround(b.x)) - clip.x);
    clip.h = std::max(0, static_cast<int>(std::lround(b.y)) - clip.y);
    if (clip.w == 0 || clip.h == 0) {
        // One pixel just outside the surface's corner: it meets nothing on the surface, and it
        // keeps every clip at least one pixel in size.
        clip = {-1, -1, 1, 1};  // an empty mask hides everything
    }
    return clip;
}

// Passes the clip to SDL only when it differs from the last one set. clip_ has to mirror the
// renderer's clip, so code that changes that clip elsewhere must also reset clip_, as Draw does.
void RenderTarget::ApplyClip(const DrawCommand& c) {
    SDL_Rect clip = DeviceClip(c);
    if (clip.x == clip_[0] && clip.y == clip_[1] && clip.w == clip_[2] && clip.h == clip_[3]) {
        return;
    }
    clip_[0] = clip.x;
    clip_[1] = clip.y;
    clip_[2] = clip.w;
    clip_[3] = clip.h;
    SDL_RenderSetClipRect(renderer_, &clip);
}

void RenderTarget::SpriteRect(const DrawCommand& c, SDL_Rect& at) const {
    float s = letterbox_.scale;
    Vector2 topLeft = letterbox_.LogicalToDevice({c.rect.x, c.rect.y + c.rect.h});
    // Edges are rounded, not sizes: pieces that share an edge (nine-slices, tiles) meet
    // without a gap or an overlap.
    at.x = static_cast<int>(std::lround(topLeft.x));
    at.y = static_cast<int>(std::lround(topLeft.y));
    // A left edge at 10.4 and a width of 5.3 give edges 10 and 16, so 6 pixels, and a neighbour
    // starting at 15.7 begins at 16. Rounding the width to 5 would leave column 15 empty.
    at.w = static_cast<int>(std::lround(topLeft.x + c.rect.w * s)) - at.x;
    at.h = static_cast<int>(std::lround(topLeft.y + c.rect.h * s)) - at.y;
}

// Draws a sprite in one of three ways: an upright one on a software renderer as an unscaled copy
// at whole pixels, any other upright one scaled by SDL, and a turned or mirrored one by SDL's
// extended copy.
void RenderTarget::DrawSprite(const DrawCommand& c) {
    SDL_Color col = ToSdl(c.color);
    SDL_Rect src{c.source.x, c.source.y, c.source.w, c.source.h};
    float s = letterbox_.scale;
    Vector2 topLeft = letterbox_.LogicalToDevice({c.rect.x, c.rect.y + c.rect.h});
    SDL_FRect dst{topLeft.x, topLeft.y, c.rect.w * s, c.rect.h * s};
    const bool upright = c.rotation == 0.0f && !c.flipX && !c.flipY;
    SDL_Rect at;
    SpriteRect(c, at);
    SDL_Texture* t = Upload(c.texture);
    if (t == nullptr) {
        return;
    }
    sdlPending_ = true;
    // Tint, alpha and blend mode stay on the shared texture, so each draw has to set them again or
    // it would take over the last sprite's.
    SDL_SetTextureColorMod(t, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(t, col.a);
    SDL_SetTextureBlendMode(t, c.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
    if (upright) {
        // The limit bounds what one cached copy can cost: 2048 by 2048 pixels of four bytes is 16
        // MB. Larger sprites are scaled by SDL at each draw.
        if (software_ && at.w > 0 && at.h > 0 && at.w <= 2048 && at.h <= 2048) {
            // Unscaled pieces are drawn at the same rounded edges as scaled ones.
            bool unscaled = at.w == src.w && at.h == src.h;
            if (SDL_Texture* tex = unscaled ? t : ScaledCopy(c.texture, c.source, at.w, at.h)) {
                SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
                SDL_SetTextureAlphaMod(tex, col.a);
                SDL_SetTextureBlendMode(tex, c.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
                // A scaled copy holds just the wanted piece, so it is drawn whole; the unscaled
                // texture still needs its source rectangle.
                SDL_RenderCopy(renderer_, tex, unscaled ? &src : nullptr, &at);
                return;
            }
        }
        SDL_RenderCopyF(renderer_, t, &src, &dst);
        return;
    }
    // SDL wants the pivot measured from the top left corner of `dst`, with y down. For a rectangle
    // at (100, 50) sized 20 by 40, pivot (110, 60) and scale 2, that is (20, 60).
    SDL_FPoint center{(c.pivot.x - c.rect.x) * s, (c.rect.y + c.rect.h - c.pivot.y) * s};
    int flip = (c.flipX ? SDL_FLIP_HORIZONTAL : 0) | (c.flipY ? SDL_FLIP_VERTICAL : 0);
    // SDL turns clockwise for a positive angle, hence the minus sign.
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

// Draws text by SDL with the same layout, sizes and rounding as PlanText, so text looks the same
// whichever route takes it; a change to one belongs in the other.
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
        // The SDL texture is made on the first draw by this route and then kept with the line.
        // Text drawn only by the bands needs just the picture and never gets one.
        if (line != nullptr && line->texture == nullptr) {
            line->texture = SDL_CreateTextureFromSurface(renderer_, line->picture->Surface());
            if (line->texture != nullptr) {
                SDL_SetTextureBlendMode(line->texture, SDL_BLENDMODE_BLEND);
            }
        }
        if (line == nullptr || line->texture == nullptr) {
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

// Builds a line's four corners in device pixels. A line command keeps its two ends in `rect`: x
// and y are the start, and w and h are the end point, not a size.
void RenderTarget::LineQuad(const DrawCommand& c, SDL_Vertex* v, bool& drawn) const {
    Vector2 a = letterbox_.LogicalToDevice({c.rect.x, c.rect.y});
    Vector2 b = letterbox_.LogicalToDevice({c.rect.w, c.rect.h});
    Vector2 d = b - a;
    float len = d.Magnitude();
    // The length divides below, so a line of almost no length stops here, with `v` left unfilled.
    drawn = len >= 0.01f;
    if (!drawn) {
        return;
    }
    // Half the width, at least 0.5, so that a thin line stays one device pixel wide.
    float half = std::max(0.5f, c.thickness * letterbox_.scale * 0.5f);
    // The line's direction turned by a right angle and cut to half the width. From (0, 0) to (10,
    // 0) with half 2 it is (0, 2), giving corners (0, 2), (0, -2), (10, -2) and (10, 2).
    Vector2 n{-d.y / len * half, d.x / len * half};
    // The start corners get the first colour and the end corners the second, and SDL blends
    // between them along the line.
    SDL_Color ca = ToSdl(c.color), cb = ToSdl(c.color2);
    v[0] = {{a.x + n.x, a.y + n.y}, ca, {0, 0}};
    v[1] = {{a.x - n.x, a.y - n.y}, ca, {0, 0}};
    v[2] = {{b.x - n.x, b.y - n.y}, cb, {0, 0}};
    v[3] = {{b.x + n.x, b.y + n.y}, cb, {0, 0}};
}

void RenderTarget::DrawLine(const DrawCommand& c) {
    SDL_Vertex v[4];
    bool drawn = false;
    LineQuad(c, v, drawn);
    if (!drawn) {
        return;
    }
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    sdlPending_ = true;
    SDL_RenderGeometry(renderer_, nullptr, v, 4, idx, 6);
}

// Reads one pixel of the offscreen picture, with y counted from the bottom as in logical space.
// Without a surface, or outside the screen, it answers a clear colour.
Color RenderTarget::PixelAt(int x, int y) const {
    if (surface_ == nullptr || x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT) {
        return Color::Clear();
    }
    // y 0 is the bottom row of the picture, which is the last one in memory.
    int row = SCREEN_HEIGHT - 1 - y;
    const auto* p = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(surface_->pixels) + row * surface_->pitch);
    uint32_t v = p[x];
    return Color::FromBytes((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, (v >> 24) & 0xFF);
}

// Saves the picture by writing a temporary file and renaming it over `path`, so a failed write
// leaves an older picture there untouched.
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
        // A symbolic link ends here as well, since lstat looks at the link itself. A path that
        // does not exist makes lstat fail, and the save goes on.
        SDL_FreeSurface(rgb);
        return MakeError("screenshot '" + path + "' is not a regular file; not replaced");
    }
    // Beside the final file, so the rename stays within one directory and replaces the old picture
    // in a single step.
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
