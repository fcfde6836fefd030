#include "game/tutorials/TutorialFactory.h"

#include "game/tutorials/TutorialCatalogue.h"

namespace pigmora {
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
        case Tutorial::UNKNOWN:
            break;
    }
    return nullptr;
}

}  // namespace pigmora
