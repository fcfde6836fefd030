/*
 * Fills in the time limits for two and three stars once, from the level's own star conditions.
 */
#include "game/ui/StarRequirementsWinConditionDisplay.h"

#include <string>

#include "engine/render/UI.h"
#include "game/levels/LevelInterface.h"
#include "game/levels/WinLoseConditions.h"

namespace pigmora {
namespace {

void SetSeconds(engine::GameObject* object, const std::shared_ptr<WinLoseConditions>& stars) {
    engine::UIText* text =
        object != nullptr ? object->GetComponentInChildren<engine::UIText>(true) : nullptr;
    // A missing text or missing conditions leave the row's text as it was; a timeUsedLimit of 90
    // writes "90 seconds".
    if (text != nullptr && stars) {
        text->text = std::to_string(stars->timeUsedLimit) + " seconds";
    }
}

}  // namespace

void StarRequirementsWinConditionDisplay::Initialize(LevelInterface& level) {
    SetSeconds(twoStarText.Get(), level.TwoStarConditions());
    SetSeconds(threeStarText.Get(), level.ThreeStarConditions());
}

}  // namespace pigmora
