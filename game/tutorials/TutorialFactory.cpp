/*
 * Converts tutorial ids to their names and back through one table in which an entry's index is the
 * id's number.
 */
#include "game/tutorials/TutorialFactory.h"

#include <array>

#include "game/tutorials/TutorialEntry.h"

namespace pigmora {
namespace {
// Entry i must be the name of the id numbered i, so index 5 holds INITIAL_GRAB, which is 5; a
// reordered entry would break both lookups.
constexpr std::array<std::string_view, 18> NAMES = {
    "UNKNOWN",         "BLACK_BLOCKS",        "GREEN_GRAB_BLUE",  "GREEN_SHOOT_YELLOW",
    "GREY_BLOCKS",     "INITIAL_GRAB",        "INITIAL_POWERUP",  "INITIAL_SUCK",
    "ORANGE_GRAB_RED", "ORANGE_SHOOT_YELLOW", "PURPLE_GRAB_BLUE", "PURPLE_SHOOT_RED",
    "REQUIRED_BLOCKS", "SECOND_LEVEL",        "WHITE_GRAB_RED",   "WHITE_MATCH_ANY",
    "WHITE_POWERED",   "WHITE_SHOOT_GREEN",
};
}  // namespace

std::unique_ptr<TutorialEntry> TutorialFactory::GetTutorial(Tutorial) {
    return nullptr;
}

std::string_view TutorialFactory::TutorialName(Tutorial id) {
    auto i = static_cast<size_t>(id);
    // A negative id becomes a huge size_t, so this one comparison turns away numbers on both sides
    // of the table, such as -1 and 18.
    return i < NAMES.size() ? NAMES[i] : std::string_view{};
}

std::optional<TutorialFactory::Tutorial> TutorialFactory::TutorialFromName(std::string_view name) {
    for (size_t i = 0; i < NAMES.size(); ++i) {
        if (NAMES[i] == name) {
            return static_cast<Tutorial>(i);
        }
    }
    return std::nullopt;
}

}  // namespace pigmora
