#pragma once
// The result screen of a lost story level: score, gold, and why the level was lost.

#include "engine/render/UI.h"
#include "engine/scene/Object.h"
#include "game/ui/BaseLevelComplete.h"

namespace pigmora {

class LevelLoseScreen : public BaseLevelComplete {
  public:
    static constexpr const char* STACKED_TOO_HIGH = "The blocks stacked too high";
    static constexpr const char* OUT_OF_TIME = "You ran out of time";

    engine::Handle<engine::UIText> loseReasonText;

    void OnViewShown();
};

}  // namespace pigmora
