#pragma once
// Where the screens reach the menu tutorials. Each call answers whether a tutorial is now on
// screen, so the caller can hold its other buttons.

#include "engine/scene/GameObject.h"

namespace pigmora {

class TutorialManager {
  public:
    // The level start screen has appeared: the power-up tutorial, else the reminder.
    static bool OnLevelLoad(engine::GameObject* tutorialText, engine::GameObject* powerupButton);
    static bool OnPowerupScreenLoad(engine::GameObject* tutorialText,
                                    engine::GameObject* powerupToSelect);
    static bool OnPowerupSelected(engine::GameObject* tutorialText,
                                  engine::GameObject* playFromPowerupButton);

    // The UI dump's "tutorial": what an in-level entry or a menu tutorial shows.
    static void InstallDump();
};

}  // namespace pigmora
