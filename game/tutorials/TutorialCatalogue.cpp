/*
 * Decides when each in-level tutorial should appear, from the blocks and suckers on the field at
 * that moment. The concrete tutorials at the end only hand a hole position, a text and sometimes a
 * sucker or colours to a rule class, whose ShouldTrigger scans the blocks. A true answer means the
 * situation is there now and leaves hasTriggered alone. Some rules set that flag themselves and
 * answer false when the player has already done what would be taught, which keeps the tutorial
 * from showing afterwards.
 */
#include "game/tutorials/TutorialCatalogue.h"

#include <string>

#include "engine/io/Log.h"

namespace pigmora {

using Tutorial = TutorialFactory::Tutorial;

// Has to be asked before IsSuckerHolding, so that no index beyond the layout is passed on. The
// flag belongs to one tutorial object, so repeated checks log a single line for it.
bool BandTutorial::HasSucker(const TutorialField& field, size_t index) {
    if (index < field.SuckerCount()) {
        return true;
    }
    if (!reportedMissing) {
        reportedMissing = true;
        engine::Debug::LogWarning("Tutorial " + std::string(TutorialFactory::TutorialName(id)) +
                                  " needs sucker " + std::to_string(index) +
                                  ", which this layout does not have");
    }
    return false;
}

bool BandTutorial::ShouldTrigger(const TutorialField& field) {
    if (hasTriggered) {
        return false;
    }
    for (size_t i = 0; i < field.BlockCount(); ++i) {
        const TutorialBlock b = field.Block(i);
        // Neither colour nor isBlock is tested here; the rules that depend on them override this
        // method.
        if (b.active && InBand(b.y)) {
            return true;
        }
    }
    return false;
}

bool HighBandTutorial::ShouldTrigger(const TutorialField& field) {
    if (hasTriggered) {
        return false;
    }
    for (size_t i = 0; i < field.BlockCount(); ++i) {
        const TutorialBlock b = field.Block(i);
        if (!b.active || !b.isBlock || b.color == CubeColor::YELLOW) {
            continue;
        }
        if (b.y > HIGH_LOW && b.y < HIGH_HIGH) {
            return true;
        }
    }
    return false;
}

GrabTutorial::GrabTutorial(Tutorial entryId, engine::Vector3 highlight, std::string text,
                           size_t suckerIndex, bool any, CubeColor needed)
    : BandTutorial(entryId, highlight, std::move(text)),
      sucker(suckerIndex),
      anyColor(any),
      color(needed) {}

bool GrabTutorial::ShouldTrigger(const TutorialField& field) {
    if (hasTriggered || !HasSucker(field, sucker)) {
        return false;
    }
    // Tested before the blocks, so a held block ends the lesson even while another one lies in the
    // band.
    if (field.IsSuckerHolding(sucker)) {
        hasTriggered = true;  // the player grabs already
        return false;
    }
    for (size_t i = 0; i < field.BlockCount(); ++i) {
        const TutorialBlock b = field.Block(i);
        // With anyColor set, both isBlock and the colour are ignored. Otherwise, if blue is
        // wanted, a blue block at y 4.0 gives true, while a red one there is passed over.
        if (!b.active || (!anyColor && (!b.isBlock || b.color != color))) {
            continue;
        }
        if (InBand(b.y)) {
            return true;
        }
    }
    return false;
}

ShootTutorial::ShootTutorial(Tutorial entryId, std::string text, CubeColor targetColor,
                             CubeColor resultColor)
    : BandTutorial(entryId, RIGHT_MIDDLE, std::move(text)),
      target(targetColor),
      result(resultColor) {}

bool ShootTutorial::ShouldTrigger(const TutorialField& field) {
    // An empty sucker only gives false for now and leaves hasTriggered unset, so the tutorial can
    // still show once a block has been grabbed.
    if (hasTriggered || !HasSucker(field, SUCKER) || !field.IsSuckerHolding(SUCKER)) {
        return false;
    }
    for (size_t i = 0; i < field.BlockCount(); ++i) {
        const TutorialBlock b = field.Block(i);
        if (!b.active || !b.isBlock) {
            continue;
        }
        if (b.color == target && InBand(b.y)) {
            return true;
        }
        // A block of the result colour with blockedBelow set does not count as proof, and the scan
        // goes on past it.
        if (b.color == result && !b.blockedBelow) {
            hasTriggered = true;  // the player has made the colour already
            return false;
        }
    }
    return false;
}

bool FirstShotTutorial::ShouldTrigger(const TutorialField& field) {
    if (hasTriggered || !HasSucker(field, SUCKER) || !field.IsSuckerHolding(SUCKER)) {
        return false;
    }
    for (size_t i = 0; i < field.BlockCount(); ++i) {
        const TutorialBlock b = field.Block(i);
        if (b.active && InBand(b.y)) {
            return true;
        }
        if (b.isBlock && b.powered) {
            hasTriggered = true;  // a Power Block exists already
            return false;
        }
    }
    return false;
}

BlackBlocksTutorial::BlackBlocksTutorial()
    : BandTutorial(Tutorial::BLACK_BLOCKS, LOWER_LEFT,
                   "Clear black blocks using power ups or other special blocks.") {}

// Goes together with GreenShootYellowTutorial: sucker 3 should take a blue block here, and that
// rule then waits for the same sucker to be holding one.
GreenGrabBlueTutorial::GreenGrabBlueTutorial()
    : GrabTutorial(Tutorial::GREEN_GRAB_BLUE, RIGHT_MIDDLE,
                   "You can make green blocks by colliding blue and yellow blocks. Grab a block.",
                   3, false, CubeColor::BLUE) {}

// The target colour comes first, then the result: yellow in the band shows the text, green ends
// the lesson. The rule does not check which colour sucker 3 holds.
GreenShootYellowTutorial::GreenShootYellowTutorial()
    : ShootTutorial(Tutorial::GREEN_SHOOT_YELLOW, "Collide blue and yellow blocks to make green.",
                    CubeColor::YELLOW, CubeColor::GREEN) {}

GreyBlocksTutorial::GreyBlocksTutorial()
    : BandTutorial(Tutorial::GREY_BLOCKS, LOWER_LEFT,
                   "Clear grey blocks by matching next to them.") {}

// BLUE only fills the parameter: anyColor is true, so the rule never looks at the colour.
InitialGrabTutorial::InitialGrabTutorial()
    : GrabTutorial(Tutorial::INITIAL_GRAB, LEFT_MIDDLE,
                   "When a block is next to a sucker, activate that sucker to grab the block.", 2,
                   true, CubeColor::BLUE) {}

// Takes over where InitialGrabTutorial stops: sucker 2 holding a block ends that lesson and is
// required for this one.
InitialPowerupTutorial::InitialPowerupTutorial()
    : FirstShotTutorial(Tutorial::INITIAL_POWERUP, LEFT_MIDDLE,
                        "When a sucker is holding a block, activate it to shoot that block out.") {}

InitialSuckTutorial::InitialSuckTutorial()
    : BandTutorial(Tutorial::INITIAL_SUCK, RIGHT_MIDDLE,
                   "Press a sucker to pull blocks towards it.") {}

OrangeGrabRedTutorial::OrangeGrabRedTutorial()
    : GrabTutorial(Tutorial::ORANGE_GRAB_RED, RIGHT_MIDDLE,
                   "You can make orange blocks by colliding red and yellow blocks. Grab a block.",
                   3, false, CubeColor::RED) {}

OrangeShootYellowTutorial::OrangeShootYellowTutorial()
    : ShootTutorial(Tutorial::ORANGE_SHOOT_YELLOW, "Collide red and yellow blocks to make orange.",
                    CubeColor::YELLOW, CubeColor::ORANGE) {}

PurpleGrabBlueTutorial::PurpleGrabBlueTutorial()
    : GrabTutorial(Tutorial::PURPLE_GRAB_BLUE, RIGHT_MIDDLE,
                   "You can make purple blocks by colliding blue and red blocks. Grab a block.", 3,
                   false, CubeColor::BLUE) {}

PurpleShootRedTutorial::PurpleShootRedTutorial()
    : ShootTutorial(Tutorial::PURPLE_SHOOT_RED, "Collide blue and red blocks to make purple.",
                    CubeColor::RED, CubeColor::PURPLE) {}

RequiredBlocksTutorial::RequiredBlocksTutorial()
    : BandTutorial(Tutorial::REQUIRED_BLOCKS, LOWER_LEFT,
                   "Blocks marked with stars must be cleared to win.") {}

// The only tutorial on the high band, so a block level with the side suckers does not bring it up.
SecondLevelTutorial::SecondLevelTutorial()
    : HighBandTutorial(Tutorial::SECOND_LEVEL, LEFT_MIDDLE,
                       "Hold a sucker to move blocks further.") {}

// Red is to be held here, and WhiteShootGreenTutorial then aims at green, which is itself made of
// blue and yellow, so the pair brings all three colours together.
WhiteGrabRedTutorial::WhiteGrabRedTutorial()
    : GrabTutorial(Tutorial::WHITE_GRAB_RED, RIGHT_MIDDLE,
                   "Make white blocks by combining blocks containing red, yellow, and blue.", 3,
                   false, CubeColor::RED) {}

WhiteMatchAnyTutorial::WhiteMatchAnyTutorial()
    : BandTutorial(Tutorial::WHITE_MATCH_ANY, LOWER_LEFT,
                   "White blocks match with any adjacent block including black") {}

WhitePoweredTutorial::WhitePoweredTutorial()
    : BandTutorial(Tutorial::WHITE_POWERED, LOWER_LEFT,
                   "Powered white blocks power up blocks adjacent to them when they match.") {}

WhiteShootGreenTutorial::WhiteShootGreenTutorial()
    : ShootTutorial(Tutorial::WHITE_SHOOT_GREEN, "Collide red and green blocks to make white.",
                    CubeColor::GREEN, CubeColor::WHITE) {}

}  // namespace pigmora
