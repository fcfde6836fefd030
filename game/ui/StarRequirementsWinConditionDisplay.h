#pragma once
// The start screen's star row of a story level: the play time within which a win earns two
// stars and three stars ("90 seconds", "60 seconds"). It does not follow the attempt.

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "game/ui/IWinConditionDisplay.h"

namespace pigmora {

class LevelInterface;

class StarRequirementsWinConditionDisplay : public engine::Component, public IWinConditionDisplay {
  public:
    engine::Handle<engine::GameObject> twoStarText;
    engine::Handle<engine::GameObject> threeStarText;

    void Initialize(LevelInterface& level);
    void UpdateProgress(const WinLoseConditions&) override {}
};

}  // namespace pigmora
