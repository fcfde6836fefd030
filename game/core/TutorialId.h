#pragma once
// The in-level tutorial ids. Level definitions and saved level data store them, so their
// numbers are fixed; they live here, below the level model and the progress, while the
// tutorials themselves (game/tutorials) build an entry from an id.

#include <cstdint>
#include <optional>
#include <string_view>

namespace pigmora {

enum class TutorialId : int32_t {
    UNKNOWN = 0,
    BLACK_BLOCKS = 1,
    GREEN_GRAB_BLUE = 2,
    GREEN_SHOOT_YELLOW = 3,
    GREY_BLOCKS = 4,
    INITIAL_GRAB = 5,
    INITIAL_POWERUP = 6,
    INITIAL_SUCK = 7,
    ORANGE_GRAB_RED = 8,
    ORANGE_SHOOT_YELLOW = 9,
    PURPLE_GRAB_BLUE = 10,
    PURPLE_SHOOT_RED = 11,
    REQUIRED_BLOCKS = 12,
    SECOND_LEVEL = 13,
    WHITE_GRAB_RED = 14,
    WHITE_MATCH_ANY = 15,
    WHITE_POWERED = 16,
    WHITE_SHOOT_GREEN = 17,
};

// The id's name as level files write it ("INITIAL_SUCK"); empty for a number outside the table.
std::string_view TutorialIdName(TutorialId id);
std::optional<TutorialId> TutorialIdFromName(std::string_view name);

}  // namespace pigmora
