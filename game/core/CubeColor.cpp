/*
 * Translates colours to and from text by searching one table, so both directions agree on the
 * names.
 */
#include "game/core/CubeColor.h"

#include <array>
#include <utility>

namespace pigmora {
namespace {
struct ColorNames {
    CubeColor color;
    const char* text;
    const char* enumName;
};
// The size must equal the number of rows. A spare row would hold null texts, which the comparison
// in ColorFromEnumName cannot take.
constexpr std::array<ColorNames, 9> NAMES = {{
    {CubeColor::BLUE, "blue", "BLUE"},
    {CubeColor::RED, "red", "RED"},
    {CubeColor::PURPLE, "purple", "PURPLE"},
    {CubeColor::YELLOW, "yellow", "YELLOW"},
    {CubeColor::GREEN, "green", "GREEN"},
    {CubeColor::ORANGE, "orange", "ORANGE"},
    {CubeColor::WHITE, "white", "WHITE"},
    {CubeColor::GREY, "grey", "GREY"},
    {CubeColor::BLACK, "black", "BLACK"},
}};
}  // namespace

std::string GetNameForColor(CubeColor color) {
    for (const auto& n : NAMES) {
        if (n.color == color) {
            return n.text;
        }
    }
    return {};
}

// The view points at a string literal, so it stays valid for the whole run.
std::string_view ColorEnumName(CubeColor color) {
    for (const auto& n : NAMES) {
        if (n.color == color) {
            return n.enumName;
        }
    }
    return {};
}

// The match is exact and case-sensitive: "BLUE" is found, "blue" is not.
std::optional<CubeColor> ColorFromEnumName(std::string_view name) {
    for (const auto& n : NAMES) {
        if (name == n.enumName) {
            return n.color;
        }
    }
    return std::nullopt;
}

}  // namespace pigmora
