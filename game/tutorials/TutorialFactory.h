#pragma once
// In-level tutorial ids and the factory that turns an id into a tutorial entry. The ids are
// stored inside level definitions, so their numbers are fixed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace pigmora {

class TutorialEntry;

class TutorialFactory {
  public:
    enum class Tutorial : int32_t {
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

    // A new entry for the id, or none for UNKNOWN or a number outside the table.
    static std::unique_ptr<TutorialEntry> GetTutorial(Tutorial id);

    static std::string_view TutorialName(Tutorial id);
    static std::optional<Tutorial> TutorialFromName(std::string_view name);
};

}  // namespace pigmora
