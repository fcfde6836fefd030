#pragma once
// Gold, the stash of pre-level power-ups, unlocked content, prices and the level-end gold, as
// all game code reaches them (through Globals::Economy()).

#include <cstdint>
#include <string_view>

#include "game/progress/GameState.h"

namespace pigmora {

class IEconomy {
  public:
    virtual ~IEconomy() = default;

    virtual int32_t GetGold() = 0;
    // Refuses a change that would make the gold negative; gold saturates at 2^31-1.
    virtual bool ModifyGold(int32_t change) = 0;
    // 0 for a power-up never owned.
    virtual int32_t GetPowerUpCount(std::string_view powerUpId) = 0;
    // Pays goldCost for num of the power-up; false with nothing changed when the gold is short.
    virtual bool BuyPowerup(std::string_view powerUpId, int32_t goldCost, int32_t num) = 0;
    // Spends one owned power-up; false when none is owned.
    virtual bool UsePowerUp(std::string_view powerUpId) = 0;
    virtual bool IsUnlockedForAccount(std::string_view unlockId) = 0;
    // Pays goldCost and unlocks; something already unlocked costs nothing.
    virtual bool UnlockForAccount(std::string_view unlockId, int32_t goldCost) = 0;
    // The item's price in gold (remote key item id + "Cost"), 0 ... 2^31-1.
    virtual int32_t PurchaseCost(std::string_view itemId) = 0;
    // Gold earned by a finished level: bounded by the win or loss range, times the mode's
    // multiplier.
    virtual int32_t LevelCompleteGoldReward(const GameState::LevelStats& levelStats,
                                            bool isWin) = 0;
};

}  // namespace pigmora
