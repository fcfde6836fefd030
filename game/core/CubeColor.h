#pragma once
// Block colours. The primaries BLUE, RED and YELLOW are single bits and every mixed colour is
// their union, so mixing is bit arithmetic; GREY and BLACK stand outside the bit scheme.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pigmora {

enum class CubeColor : int32_t {
    BLUE = 1,
    RED = 2,
    PURPLE = 3,
    YELLOW = 4,
    GREEN = 5,
    ORANGE = 6,
    WHITE = 7,
    GREY = 8,
    BLACK = 9,
};

// The name text of a colour ("blue" ... "black"); empty for any other value.
std::string GetNameForColor(CubeColor color);
// The enumeration name ("BLUE" ... "BLACK"), as level files write it; empty for other values.
std::string_view ColorEnumName(CubeColor color);
// Reads an enumeration name; nothing for anything else.
std::optional<CubeColor> ColorFromEnumName(std::string_view name);

// True for the seven colours made of primaries (BLUE ... WHITE).
constexpr bool IsMixable(CubeColor c) {
    return static_cast<int32_t>(c) >= 1 && static_cast<int32_t>(c) <= 7;
}
constexpr int32_t ColorBits(CubeColor c) {
    return static_cast<int32_t>(c);
}

}  // namespace pigmora
