#pragma once
// Fonts and text layout (SDL_ttf). Fonts are named by file ("DejaVuSans", "DejaVuSans-Bold")
// and looked up in the font folder (the DejaVu fonts by default). Layout breaks text into lines
// that fit a width, at word boundaries, and honours explicit line breaks; measuring and drawing
// use the same layout, so a measured box is the box that is drawn.

#include <string>
#include <string_view>
#include <vector>

#include "engine/render/DrawList.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

struct TextLine {
    std::string text;
    float width = 0;  // logical pixels
};

struct TextLayout {
    std::vector<TextLine> lines;
    float lineHeight = 0;  // logical pixels, spacing included
    float width = 0;       // widest line
    float height = 0;      // lines × line height
};

class Fonts {
  public:
    static void SetFolder(std::string folder);
    static const std::string& Folder();
    // The font at a pixel size, opened on first use; null (and one logged error) if the file
    // is missing or unreadable.
    static TTF_Font* Get(std::string_view name, int pixelSize);
    // Lays out text for a box `maxWidth` wide (no wrapping when `wrap` is off or maxWidth <= 0).
    static TextLayout Layout(std::string_view text, const TextStyle& style, float maxWidth);
    // Size of the laid-out text in logical pixels.
    static Vector2 Measure(std::string_view text, const TextStyle& style, float maxWidth = 0);
    // Width of one line at a pixel size.
    static float LineWidth(TTF_Font* font, std::string_view text);
    // Closes every font (shutdown, tests).
    static void CloseAll();
};

}  // namespace engine
