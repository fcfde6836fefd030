/*
 * Turns tutorial ids into fresh entries, and ids into names and back. The name table is indexed by
 * the id's number, while the factory switch goes by enumerator, so a new tutorial has to be added
 * to both. Input that fits neither gives an empty result: a null entry, an empty name or no id.
 */
#include "game/tutorials/TutorialFactory.h"

#include <array>

#include "game/tutorials/TutorialCatalogue.h"

namespace pigmora {
namespace {
// A name's position is its id: WHITE_GRAB_RED is 14 and stands at index 14. A name put in the
// middle would shift all later ones. If the size is raised without adding a name, the last slot
// becomes an empty string, which an empty name would then match.
constexpr std::array<std::string_view, 18> NAMES = {
    "UNKNOWN",         "BLACK_BLOCKS",        "GREEN_GRAB_BLUE",  "GREEN_SHOOT_YELLOW",
    "GREY_BLOCKS",     "INITIAL_GRAB",        "INITIAL_POWERUP",  "INITIAL_SUCK",
    "ORANGE_GRAB_RED", "ORANGE_SHOOT_YELLOW", "PURPLE_GRAB_BLUE", "PURPLE_SHOOT_RED",
    "REQUIRED_BLOCKS", "SECOND_LEVEL",        "WHITE_GRAB_RED",   "WHITE_MATCH_ANY",
    "WHITE_POWERED",   "WHITE_SHOOT_GREEN",
};
}  // namespace

std::unique_ptr<TutorialEntry> TutorialFactory::GetTutorial(Tutorial id) {
    switch (id) {
        case Tutorial::BLACK_BLOCKS:
            return std::make_unique<BlackBlocksTutorial>();
        case Tutorial::GREEN_GRAB_BLUE:
            return std::make_unique<GreenGrabBlueTutorial>();
        case Tutorial::GREEN_SHOOT_YELLOW:
            return std::make_unique<GreenShootYellowTutorial>();
        case Tutorial::GREY_BLOCKS:
            return std::make_unique<GreyBlocksTutorial>();
        case Tutorial::INITIAL_GRAB:
            return std::make_unique<InitialGrabTutorial>();
        case Tutorial::INITIAL_POWERUP:
            return std::make_unique<InitialPowerupTutorial>();
        case Tutorial::INITIAL_SUCK:
            return std::make_unique<InitialSuckTutorial>();
        case Tutorial::ORANGE_GRAB_RED:
            return std::make_unique<OrangeGrabRedTutorial>();
        case Tutorial::ORANGE_SHOOT_YELLOW:
            return std::make_unique<OrangeShootYellowTutorial>();
        case Tutorial::PURPLE_GRAB_BLUE:
            return std::make_unique<PurpleGrabBlueTutorial>();
        case Tutorial::PURPLE_SHOOT_RED:
            return std::make_unique<PurpleShootRedTutorial>();
        case Tutorial::REQUIRED_BLOCKS:
            return std::make_unique<RequiredBlocksTutorial>();
        case Tutorial::SECOND_LEVEL:
            return std::make_unique<SecondLevelTutorial>();
        case Tutorial::WHITE_GRAB_RED:
            return std::make_unique<WhiteGrabRedTutorial>();
        case Tutorial::WHITE_MATCH_ANY:
            return std::make_unique<WhiteMatchAnyTutorial>();
        case Tutorial::WHITE_POWERED:
            return std::make_unique<WhitePoweredTutorial>();
        case Tutorial::WHITE_SHOOT_GREEN:
            return std::make_unique<WhiteShootGreenTutorial>();
        // There is no default case, so a compiler can warn about an enumerator left out. A number
        // outside the enum matches no case and also ends at the null return.
        case Tutorial::UNKNOWN:
            break;
    }
    return nullptr;
}

std::string_view TutorialFactory::TutorialName(Tutorial id) {
    // A negative id becomes a huge unsigned number, so the single upper bound check covers both
    // ends: -1 gives an empty view.
    auto i = static_cast<size_t>(id);
    return i < NAMES.size() ? NAMES[i] : std::string_view{};
}

std::optional<TutorialFactory::Tutorial> TutorialFactory::TutorialFromName(std::string_view name) {
    // The match is exact and case-sensitive. "UNKNOWN" is in the table, so it gives
    // Tutorial::UNKNOWN and not nullopt.
    for (size_t i = 0; i < NAMES.size(); ++i) {
        if (NAMES[i] == name) {
            return static_cast<Tutorial>(i);
        }
    }
    return std::nullopt;
}

}  // namespace pigmora
