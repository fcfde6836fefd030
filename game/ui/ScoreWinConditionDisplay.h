#pragma once
// The points requirement: the number in the text inside child 1, below a caption in child 0.
// On the start screen it shows the points required; in the HUD the points still needed, which
// go below zero once the requirement is passed.

#include <cstdint>

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/ui/IWinConditionDisplay.h"

namespace pigmora {

class ScoreWinConditionDisplay : public engine::Component, public IWinConditionDisplay {
  public:
    static constexpr const char* START_CAPTION = "Required points:";

    int32_t requiredScore = 0;
    int32_t lastScore = 0;
    engine::Handle<engine::UIText> scoreLeftText;

    void Initialize(int32_t requiredScore, bool inLevel);
    void UpdateProgress(const WinLoseConditions& currentState) override;
};

}  // namespace pigmora
