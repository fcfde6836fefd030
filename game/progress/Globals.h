#pragma once
// Process-wide state that outlives scenes: the level being played and the power-up chosen for
// it. Progress, economy and their files join it as the game grows.

#include <cstdint>
#include <memory>

#include "game/core/PowerUps.h"

namespace pigmora {

class LevelImpl;

class Globals {
  public:
    // The level being played; set when a level is chosen, before the level scene loads.
    static std::shared_ptr<LevelImpl> currentLevel;
    // Number of the story level chosen last (set only for story levels).
    static int32_t curLevelNum;

    // The power-up chosen for the next level; used and cleared when the level starts.
    static PowerUps::ID PowerUpToUse() { return powerUpToUse; }
    static void SetPowerUpToUse(PowerUps::ID id) { powerUpToUse = id; }

  private:
    static PowerUps::ID powerUpToUse;
};

}  // namespace pigmora
