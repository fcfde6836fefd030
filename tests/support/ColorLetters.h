#pragma once
// Colour lists written as letters, as the level tables write them: B R Y P G O W Gy Bk.

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/core/ColorMap.h"
#include "game/levels/StartingBlock.h"

namespace catalogue_test {

inline pigmora::CubeColor Letter(const std::string& token) {
    using pigmora::CubeColor;
    if (token == "B")
        return CubeColor::BLUE;
    if (token == "R")
        return CubeColor::RED;
    if (token == "Y")
        return CubeColor::YELLOW;
    if (token == "P")
        return CubeColor::PURPLE;
    if (token == "G")
        return CubeColor::GREEN;
    if (token == "O")
        return CubeColor::ORANGE;
    if (token == "W")
        return CubeColor::WHITE;
    if (token == "Gy")
        return CubeColor::GREY;
    if (token == "Bk")
        return CubeColor::BLACK;
    throw std::invalid_argument("no colour letter " + token);
}

inline pigmora::ColorArray Letters(const std::string& text) {
    std::istringstream in(text);
    pigmora::ColorArray colors;
    for (std::string token; in >> token;) {
        colors.push_back(Letter(token));
    }
    return colors;
}

inline std::string LetterOf(pigmora::CubeColor c) {
    for (const char* t : {"B", "R", "Y", "P", "G", "O", "W", "Gy", "Bk"}) {
        if (Letter(t) == c) {
            return t;
        }
    }
    return "?";
}

// Row y of a starting field, columns 0 to 8, as letters separated by spaces; "." for an empty
// cell and "*" after a required block.
inline std::string FieldRow(const std::vector<pigmora::StartingBlock>& blocks, int y) {
    std::vector<std::string> cells(9, ".");
    for (const auto& b : blocks) {
        if (b.y == y && b.x >= 0 && b.x < 9) {
            cells[static_cast<size_t>(b.x)] =
                LetterOf(b.color) + (b.requiredForLevelWin ? "*" : "");
        }
    }
    std::string out;
    for (const auto& c : cells) {
        out += (out.empty() ? "" : " ") + c;
    }
    return out;
}

}  // namespace catalogue_test
