/*
 * Converts tutorial ids to names and back through one table, where an id's number is the index of
 * its name.
 */
#include "game/core/TutorialId.h"

#include <array>

namespace pigmora {
namespace {
// Entries must stay in enumeration order: INITIAL_GRAB is 5, so its name sits at index 5.
constexpr std::array<std::string_view, 18> NAMES = {
    "UNKNOWN",         "BLACK_BLOCKS",        "GREEN_GRAB_BLUE",  "GREEN_SHOOT_YELLOW",
    "GREY_BLOCKS",     "INITIAL_GRAB",        "INITIAL_POWERUP",  "INITIAL_SUCK",
    "ORANGE_GRAB_RED", "ORANGE_SHOOT_YELLOW", "PURPLE_GRAB_BLUE", "PURPLE_SHOOT_RED",
    "REQUIRED_BLOCKS", "SECOND_LEVEL",        "WHITE_GRAB_RED",   "WHITE_MATCH_ANY",
    "WHITE_POWERED",   "WHITE_SHOOT_GREEN",
};
}  // namespace

std::string_view TutorialIdName(TutorialId id) {
    // A negative id turns into a huge size_t, so the single upper bound check rejects it too.
    auto i = static_cast<size_t>(id);
    return i < NAMES.size() ? NAMES[i] : std::string_view{};
}

std::optional<TutorialId> TutorialIdFromName(std::string_view name) {
    for (size_t i = 0; i < NAMES.size(); ++i) {
        if (NAMES[i] == name) {
            return static_cast<TutorialId>(i);
        }
    }
    return std::nullopt;
}

}  // namespace pigmora
