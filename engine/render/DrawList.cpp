/*
 * Collects one frame's draw commands and puts them in drawing order. The Add methods drop what
 * cannot be seen, then Push records the rest with the clip in force at that moment, so SetClip
 * affects later additions only. Strings sit in a separate list that text commands refer to by
 * index. Sort orders by layer, then order, then sequence of adding; Clear resets the list for
 * reuse.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/scene/Camera.h"

namespace engine {
namespace {
// Built on first use, so a layer can be registered even during static initialisation. The
// transparent comparison lets Find look up a string_view without building a string.
std::map<std::string, int, std::less<>>& Layers() {
    static std::map<std::string, int, std::less<>> layers = {
        {"Background", SortingLayers::BACKGROUND}, {"Default", SortingLayers::DEFAULT},
        {"Foreground", SortingLayers::FOREGROUND}, {"UI", SortingLayers::UI},
        {"Overlay", SortingLayers::OVERLAY},
    };
    return layers;
}
}  // namespace

int SortingLayers::Find(std::string_view name) {
    auto it = Layers().find(name);
    // An unknown name falls back to the default layer without any report.
    return it == Layers().end() ? DEFAULT : it->second;
}

void SortingLayers::Register(std::string name, int value) {
    // Registering an existing name replaces its value, the built-in layers included.
    Layers()[std::move(name)] = value;
}

ScreenRect ScreenRect::Intersect(const ScreenRect& o) const {
    float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    float x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    // Rectangles that do not meet give zero size, not a negative one: spans 0..10 and 20..30 yield
    // x0 = 20, x1 = 10 and width 0.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void DrawList::Clear() {
    commands_.clear();
    texts_.clear();
    clipOn_ = false;
    nextSeq_ = 0;
    background_ = Color::Black();
}

void DrawList::SetClip(const ScreenRect* clip) {
    clipOn_ = clip != nullptr;
    if (clip != nullptr) {
        // Copied, so the caller's rectangle need not outlive the call.
        clip_ = *clip;
    }
}

bool DrawList::Visible(const ScreenRect& b, float alpha) const {
    // Written as a negated comparison so that a NaN alpha is rejected too.
    if (!(alpha > 0.001f) || b.w <= 0 || b.h <= 0) {
        return false;
    }
    ScreenRect area{0, 0, static_cast<float>(SCREEN_WIDTH), static_cast<float>(SCREEN_HEIGHT)};
    if (clipOn_) {
        area = area.Intersect(clip_);
    }
    // Strict comparisons: a rectangle that merely touches the area's edge is not visible.
    return b.x < area.x + area.w && b.x + b.w > area.x && b.y < area.y + area.h &&
           b.y + b.h > area.y;
}

// The returned reference points into `commands_` and holds only until the next command is added or
// the list is cleared; after Sort it may show a different command.
DrawCommand& DrawList::Push(DrawKind kind, int layer, int order) {
    DrawCommand& c = commands_.emplace_back();
    c.kind = kind;
    c.layer = layer;
    c.order = order;
    c.seq = nextSeq_++;
    c.clipped = clipOn_;
    c.clip = clip_;
    return c;
}

// Returns null when the texture is missing or the sprite is culled, so callers must check before
// adjusting the command. The pointer is as short-lived as Push's reference.
DrawCommand* DrawList::AddSprite(int layer, int order, std::shared_ptr<const Texture> texture,
                                 RectInt source, ScreenRect rect, Color color, float rotation,
                                 Vector2 pivot, bool flipX, bool flipY) {
    if (!texture) {
        return nullptr;
    }
    ScreenRect bounds = rect;
    if (rotation != 0.0f) {
        // The rotated rectangle stays inside the circle through its farthest corner.
        float dx = std::max(std::abs(rect.x - pivot.x), std::abs(rect.x + rect.w - pivot.x));
        float dy = std::max(std::abs(rect.y - pivot.y), std::abs(rect.y + rect.h - pivot.y));
        // For a 6 by 8 rectangle at the origin turning about its centre (3, 4), dx = 3, dy = 4 and
        // r = 5, giving bounds from (-2, -1), 10 on each side.
        float r = std::sqrt(dx * dx + dy * dy);
        bounds = {pivot.x - r, pivot.y - r, 2 * r, 2 * r};
    }
    if (!Visible(bounds, color.a)) {
        return nullptr;
    }
    DrawCommand& c = Push(DrawKind::SPRITE, layer, order);
    c.texture = std::move(texture);
    c.source = source;
    c.rect = rect;
    c.color = color;
    c.rotation = rotation;
    c.pivot = pivot;
    c.flipX = flipX;
    c.flipY = flipY;
    return &c;
}

void DrawList::AddFillRect(int layer, int order, ScreenRect rect, Color color) {
    if (!Visible(rect, color.a)) {
        return;
    }
    DrawCommand& c = Push(DrawKind::FILL_RECT, layer, order);
    c.rect = rect;
    c.color = color;
}

void DrawList::AddOutlineRect(int layer, int order, ScreenRect rect, Color color, float thickness) {
    if (!(thickness > 0) || !Visible(rect, color.a)) {
        return;
    }
    DrawCommand& c = Push(DrawKind::OUTLINE_RECT, layer, order);
    c.rect = rect;
    c.color = color;
    c.thickness = thickness;
}

void DrawList::AddText(int layer, int order, std::string text, ScreenRect rect,
                       const TextStyle& style, Color color) {
    // The rectangle is not tested against the screen or clip, so text outside them still gets a
    // command.
    if (text.empty() || !(style.size > 0) || !(color.a > 0.001f)) {
        return;
    }
    DrawCommand& c = Push(DrawKind::TEXT, layer, order);
    c.rect = rect;
    c.color = color;
    // Taken before the push, so it is the index the new entry will get. Sorting moves commands but
    // not `texts_`, which keeps it valid.
    c.text = static_cast<uint32_t>(texts_.size());
    texts_.push_back({std::move(text), style});
}

void DrawList::AddLine(int layer, int order, Vector2 from, Vector2 to, float width, Color fromColor,
                       Color toColor) {
    // Padding by the width gives a flat line some height; Visible would reject it otherwise. From
    // (10, 50) to (90, 50) at width 2, the bounds are 84 by 4 at (8, 48).
    ScreenRect bounds{std::min(from.x, to.x) - width, std::min(from.y, to.y) - width,
                      std::abs(to.x - from.x) + 2 * width, std::abs(to.y - from.y) + 2 * width};
    // The stronger end decides, so a line fading out to nothing is still drawn.
    if (!(width > 0) || !Visible(bounds, std::max(fromColor.a, toColor.a))) {
        return;
    }
    DrawCommand& c = Push(DrawKind::LINE, layer, order);
    // For a line, the last two fields hold the end point, not a width and height.
    c.rect = {from.x, from.y, to.x, to.y};
    c.thickness = width;
    c.color = fromColor;
    c.color2 = toColor;
}

void DrawList::Sort() {
    std::sort(commands_.begin(), commands_.end(), [](const DrawCommand& a, const DrawCommand& b) {
        if (a.layer != b.layer) {
            return a.layer < b.layer;
        }
        if (a.order != b.order) {
            return a.order < b.order;
        }
        // std::sort does not keep equal elements in place; the sequence number makes later
        // additions draw after earlier ones of the same layer and order.
        return a.seq < b.seq;
    });
}

}  // namespace engine
