#pragma once
// One frame's drawing, as a list of commands in logical screen pixels (1080 x 1920, origin
// bottom-left), sorted by sorting layer, then order within the layer, then submission order.
// Renderers fill it; render targets (the window, the offscreen surface) draw it. The list
// knows nothing of SDL, so what a frame would show can be tested without drawing it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/scene/Math.h"

namespace engine {

// Named sorting layers; lower values are drawn first. World renderers default to "Default",
// UI canvases to "UI".
class SortingLayers {
  public:
    static constexpr int BACKGROUND = -100;
    static constexpr int DEFAULT = 0;
    static constexpr int FOREGROUND = 100;
    static constexpr int UI = 1000;
    static constexpr int OVERLAY = 2000;
    // The value of a named layer; "Default" for an unknown name.
    static int Find(std::string_view name);
    static void Register(std::string name, int value);
};

// An axis-aligned rectangle in logical pixels, origin bottom-left.
struct ScreenRect {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    bool Empty() const { return w <= 0 || h <= 0; }
    ScreenRect Intersect(const ScreenRect& o) const;
    constexpr bool operator==(const ScreenRect&) const = default;
};

enum class TextAlign : uint8_t { LEFT, CENTER, RIGHT };
enum class TextVerticalAlign : uint8_t { TOP, MIDDLE, BOTTOM };

struct TextStyle {
    std::string font = "DejaVuSans";  // a font file name without ".ttf"
    float size = 48.0f;               // logical pixels
    TextAlign align = TextAlign::CENTER;
    TextVerticalAlign verticalAlign = TextVerticalAlign::MIDDLE;
    bool wrap = true;          // break lines to the rectangle's width
    float lineSpacing = 1.0f;  // multiple of the font's line height
};

enum class DrawKind : uint8_t { SPRITE, FILL_RECT, OUTLINE_RECT, TEXT, LINE };

struct DrawCommand {
    DrawKind kind = DrawKind::SPRITE;
    int layer = 0;
    int order = 0;
    uint32_t seq = 0;
    // Destination rectangle before rotation (bottom-left corner and size); for LINE, (x, y) is
    // the start and (w, h) the end point.
    ScreenRect rect;
    float rotation = 0;  // degrees counter-clockwise about `pivot`
    Vector2 pivot;       // absolute, logical pixels
    Color color;
    Color color2;  // LINE: colour at the end point
    float thickness = 1;
    bool flipX = false;
    bool flipY = false;
    bool additive = false;  // SPRITE: adds light (glows, sparks) instead of covering
    bool clipped = false;
    ScreenRect clip;
    std::shared_ptr<const Texture> texture;
    RectInt source;     // SPRITE: texture pixels
    uint32_t text = 0;  // TEXT: index into the list's texts
};

class DrawList {
  public:
    struct TextItem {
        std::string text;
        TextStyle style;
    };

    void Clear();
    void SetBackground(Color c) { background_ = c; }
    Color Background() const { return background_; }
    // Applied to every command added after it (masks); null for none.
    void SetClip(const ScreenRect* clip);

    // A textured rectangle. `rect` is where the source lands; commands wholly off screen or
    // fully transparent are dropped (null is returned for them).
    DrawCommand* AddSprite(int layer, int order, std::shared_ptr<const Texture> texture,
                           RectInt source, ScreenRect rect, Color color, float rotation = 0,
                           Vector2 pivot = {}, bool flipX = false, bool flipY = false);
    void AddFillRect(int layer, int order, ScreenRect rect, Color color);
    void AddOutlineRect(int layer, int order, ScreenRect rect, Color color, float thickness);
    void AddText(int layer, int order, std::string text, ScreenRect rect, const TextStyle& style,
                 Color color);
    void AddLine(int layer, int order, Vector2 from, Vector2 to, float width, Color fromColor,
                 Color toColor);

    // Stable sort by layer, order, submission.
    void Sort();
    const std::vector<DrawCommand>& Commands() const { return commands_; }
    const TextItem& TextOf(const DrawCommand& c) const { return texts_[c.text]; }
    size_t Size() const { return commands_.size(); }

  private:
    bool Visible(const ScreenRect& bounds, float alpha) const;
    DrawCommand& Push(DrawKind kind, int layer, int order);

    std::vector<DrawCommand> commands_;
    std::vector<TextItem> texts_;
    Color background_ = Color::Black();
    bool clipOn_ = false;
    ScreenRect clip_;
    uint32_t nextSeq_ = 0;
};

}  // namespace engine
