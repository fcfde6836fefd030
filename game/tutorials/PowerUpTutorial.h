#pragma once
// The start screen's power-up tutorials for a player who keeps failing a story level.
// "meta_powerups" guides a first use in three steps (the power-up button, the 15-second
// bonus in the power-up menu, the play button) and gives one 15-second bonus for it, once;
// "powerups_reminder" points at the power-up button again every N started attempts.

#include <string>

#include "engine/scene/GameObject.h"

namespace pigmora {

class PowerUpTutorial {
  public:
    static const std::string id;
    static constexpr const char* FREE_POWERUP = "bonustime15";

    static bool OnLevelLoad(engine::GameObject* tutorialText, engine::GameObject* powerupButton);
    static bool OnPowerupScreenLoad(engine::GameObject* tutorialText,
                                    engine::GameObject* powerupToSelect);
    static bool OnPowerupSelected(engine::GameObject* tutorialText,
                                  engine::GameObject* playFromPowerupButton);

  private:
    static void OnButtonClicked();
    static void EmptyAction() {}
};

class PowerupReminder {
  public:
    static const std::string id;
    static constexpr const char* ATTEMPTS_KEY = "numAttemptsBetweenPowerupReminders";

    static bool OnLevelLoad(engine::GameObject* tutorialText, engine::GameObject* powerupButton);

  private:
    static void OnButtonClicked();
};

}  // namespace pigmora
