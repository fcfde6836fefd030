/*
 * Opens TrueType fonts through SDL_ttf on demand, caches them by name and whole pixel size, and
 * breaks text into measured lines. Layout rounds the style's size, takes the font from Get and
 * measures candidate lines with LineWidth; Measure returns that layout's box. They share one state
 * object holding the folder, the open fonts and the names already reported. That table owns the
 * font pointers, so a pointer from Get is dead after CloseAll or SetFolder and must be fetched
 * again.
 */
#include "engine/render/Fonts.h"

#include <SDL_ttf.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "engine/io/Log.h"

namespace engine {
namespace {
struct FontState {
    std::string folder = PIGMORA_FONT_DIR;
    // A failed open is stored as null, so the file is not tried again until CloseAll empties the
    // table.
    std::map<std::pair<std::string, int>, TTF_Font*> open;
    // Keyed by name without size, so a missing font asked for at ten sizes is logged once.
    std::set<std::string> reported;
};
FontState& State() {
    static FontState state;
    return state;
}

// The exit handler is registered only by a call that starts SDL_ttf itself. A failed start is not
// remembered: the next call tries, and logs, again.
bool EnsureTtf() {
    if (TTF_WasInit() != 0) {
        return true;
    }
    if (TTF_Init() != 0) {
        Debug::LogError(std::string("Text rendering is unavailable: ") + TTF_GetError());
        return false;
    }
    // Open fonts hold shaping caches; close them at exit so leak checks see a clean heap. The
    // font table is made first, so it is still there when this runs.
    State();
    std::atexit([] {
        Fonts::CloseAll();
        TTF_Quit();
    });
    return true;
}

// The layout measures at whole pixel sizes, as the fonts are opened.
int PixelSize(float size) {
    // Halves round away from zero, so 47.5 opens at 48; 0.3 rounds to 0 and is raised to 1.
    return std::max(1, static_cast<int>(std::lround(size)));
}
}  // namespace

void Fonts::SetFolder(std::string folder) {
    // Cached fonts came from the old folder; without this a name already open would keep its old
    // file.
    CloseAll();
    State().folder = std::move(folder);
}

const std::string& Fonts::Folder() {
    return State().folder;
}

TTF_Font* Fonts::Get(std::string_view name, int pixelSize) {
    if (!EnsureTtf()) {
        return nullptr;
    }
    auto& s = State();
    // The clamped size is part of the key, so requests for 1024 and 2000 share one entry.
    auto key = std::make_pair(std::string(name), std::clamp(pixelSize, 1, 1024));
    auto it = s.open.find(key);
    if (it != s.open.end()) {
        return it->second;
    }
    std::string path = s.folder + "/" + key.first + ".ttf";
    TTF_Font* font = TTF_OpenFont(path.c_str(), key.second);
    // The name is inserted only when the open failed, and insert reports true just the first time,
    // which limits the log to one line per name.
    if (font == nullptr && s.reported.insert(key.first).second) {
        Debug::LogError("Font '" + key.first + "' cannot be opened (" + path +
                        "): " + TTF_GetError());
    }
    s.open.emplace(key, font);
    return font;
}

// Gives 0 for a null font, empty text or a failed measurement, so the wrapping in Layout sees such
// text as fitting.
float Fonts::LineWidth(TTF_Font* font, std::string_view text) {
    if (font == nullptr || text.empty()) {
        return 0;
    }
    int w = 0, h = 0;
    // SDL_ttf needs a terminated string, which a view into a longer text does not provide.
    std::string s(text);
    if (TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) {
        return 0;
    }
    return static_cast<float>(w);
}

TextLayout Fonts::Layout(std::string_view text, const TextStyle& style, float maxWidth) {
    TextLayout out;
    TTF_Font* font = Get(style.font, PixelSize(style.size));
    if (font == nullptr) {
        return out;
    }
    // The floor of 0.1 keeps lines from collapsing or running upwards at zero or negative spacing.
    // A line skip of 50 with spacing 1.2 gives 60.
    out.lineHeight = TTF_FontLineSkip(font) * std::max(0.1f, style.lineSpacing);
    bool wrap = style.wrap && maxWidth > 0;
    size_t start = 0;
    // The test includes start == size, so "a\n" gives "a" and then an empty line, and empty text
    // still gives one line of height.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string_view para =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!wrap) {
            out.lines.push_back({std::string(para), LineWidth(font, para)});
        } else {
            // Greedy word wrap; a word longer than the line is broken by characters.
            std::string line;
            size_t i = 0;
            while (i <= para.size()) {
                size_t sp = para.find(' ', i);
                std::string_view word = para.substr(i, sp == std::string_view::npos ? sp : sp - i);
                std::string candidate =
                    line.empty() ? std::string(word) : line + " " + std::string(word);
                if (LineWidth(font, candidate) <= maxWidth || line.empty()) {
                    if (line.empty() && LineWidth(font, candidate) > maxWidth) {
                        // Break an over-long word at UTF-8 character boundaries.
                        std::string part;
                        for (size_t k = 0; k < word.size();) {
                            size_t len = 1;
                            unsigned char ch = static_cast<unsigned char>(word[k]);
                            // The lead byte tells how many bytes belong together: 0xE2 falls in
                            // the second case and takes three. A stray continuation byte counts as
                            // one.
                            if (ch >= 0xF0)
                                len = 4;
                            else if (ch >= 0xE0)
                                len = 3;
                            else if (ch >= 0xC0)
                                len = 2;
                            std::string next = part + std::string(word.substr(k, len));
                            // A single character wider than the box is still accepted, so no empty
                            // line is pushed ahead of it.
                            if (!part.empty() && LineWidth(font, next) > maxWidth) {
                                out.lines.push_back({part, LineWidth(font, part)});
                                part = std::string(word.substr(k, len));
                            } else {
                                part = next;
                            }
                            k += len;
                        }
                        // The last piece becomes the current line, so following words can still
                        // join it.
                        candidate = part;
                    }
                    line = candidate;
                } else {
                    // The space at the break belongs to neither line.
                    out.lines.push_back({line, LineWidth(font, line)});
                    line = std::string(word);
                }
                if (sp == std::string_view::npos) {
                    break;
                }
                i = sp + 1;
            }
            out.lines.push_back({line, LineWidth(font, line)});
        }
        if (nl == std::string_view::npos) {
            break;
        }
        start = nl + 1;
    }
    for (const auto& l : out.lines) {
        out.width = std::max(out.width, l.width);
    }
    out.height = out.lineHeight * static_cast<float>(out.lines.size());
    return out;
}

Vector2 Fonts::Measure(std::string_view text, const TextStyle& style, float maxWidth) {
    // With the default maxWidth of 0 nothing wraps, and the width is that of the longest line
    // between explicit breaks.
    TextLayout l = Layout(text, style, maxWidth);
    return {l.width, l.height};
}

void Fonts::CloseAll() {
    auto& s = State();
    for (auto& [key, font] : s.open) {
        if (font != nullptr) {
            TTF_CloseFont(font);
        }
    }
    s.open.clear();
    // Forgetting the names lets a font that is still missing be logged again.
    s.reported.clear();
}

}  // namespace engine
