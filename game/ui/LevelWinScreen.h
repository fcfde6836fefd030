#pragma once
// The result screen of a won story level: score, gold, the stars counted up, and the button to
// the next level (hidden after the last level of the story).

#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "game/ui/BaseLevelComplete.h"

namespace pigmora {

class LevelWinScreen : public BaseLevelComplete {
  public:
    static constexpr float STAR_DELAY = 0.6f;

    engine::Handle<engine::GameObject> nextButton;

    void OnViewShown();
    // Starts the next story level, or offers its locked group for gold.
    void OnNextLevel();
};

}  // namespace pigmora
