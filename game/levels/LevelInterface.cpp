/*
 * Turns the level enumerations into names and back through constant tables, in which a name's
 * position is its enumerator's number. NameOf and FromName do the work, and the functions after
 * them only pick the table. The views handed out point at string literals, so callers may keep
 * them.
 */
#include "game/levels/LevelInterface.h"

#include <array>

namespace pigmora {
namespace {
// The order must follow the enumerators' numbers in LevelInterface.h, or a stored name would read
// back as another value.
constexpr std::array<std::string_view, 4> SPAWN_NAMES = {"NORMAL", "LEFT", "RIGHT", "CENTER"};
constexpr std::array<std::string_view, 6> LAYOUT_NAMES = {"EIGHT",   "SIX",     "FOUR",
                                                          "THREE_L", "THREE_R", "TWO"};
constexpr std::array<std::string_view, 4> TYPE_NAMES = {"Story", "Survivor", "TimeChallenge",
                                                        "TimeAttack"};
// The empty first entry keeps the later titles at their type's number: TimeAttack is 3 and finds
// "Time Attack".
constexpr std::array<std::string_view, 4> MODE_TITLES = {"", "Survivor", "Time Challenge",
                                                         "Time Attack"};

// The index is checked first, so a value outside the table, such as 7, gives an empty view.
template <typename E, size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, E value) {
    auto i = static_cast<int32_t>(value);
    return i >= 0 && static_cast<size_t>(i) < N ? names[static_cast<size_t>(i)]
                                                : std::string_view{};
}
// Compares exactly: "RIGHT" is found at index 2 and becomes enumerator 2, while "right" finds
// nothing.
template <typename E, size_t N>
std::optional<E> FromName(const std::array<std::string_view, N>& names, std::string_view name) {
    for (size_t i = 0; i < N; ++i) {
        if (names[i] == name) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}
}  // namespace

std::string_view SpawnLocationName(LevelInterface::SpawnLocation value) {
    return NameOf(SPAWN_NAMES, value);
}
std::string_view SuckerLayoutName(LevelInterface::SuckerLayout value) {
    return NameOf(LAYOUT_NAMES, value);
}
std::string_view LevelTypeName(LevelInterface::Type value) {
    return NameOf(TYPE_NAMES, value);
}
std::string_view SpecialModeTitle(LevelInterface::Type value) {
    return NameOf(MODE_TITLES, value);
}
std::optional<LevelInterface::SpawnLocation> SpawnLocationFromName(std::string_view name) {
    return FromName<LevelInterface::SpawnLocation>(SPAWN_NAMES, name);
}
std::optional<LevelInterface::SuckerLayout> SuckerLayoutFromName(std::string_view name) {
    return FromName<LevelInterface::SuckerLayout>(LAYOUT_NAMES, name);
}
std::optional<LevelInterface::Type> LevelTypeFromName(std::string_view name) {
    return FromName<LevelInterface::Type>(TYPE_NAMES, name);
}

}  // namespace pigmora
