#pragma once
// A reward of the daily login schedule or of a daily challenge: gold, or a number of one
// power-up. Rewards are kept in the reward tables and inside the saved daily challenges; one
// reward object may be held by several challenges (the catalogue draws from the same pools).

#include <cstdint>
#include <string>

#include "game/core/PowerUps.h"

namespace pigmora {

class IEconomy;

class DailyReward {
  public:
    virtual ~DailyReward() = default;

    // Gives the reward to the player.
    virtual void EarnReward(IEconomy& playerEconomy) const = 0;
    // The amount shown.
    virtual int32_t GetCount() const = 0;
    // The reward as analytics names it: Gold25, Powerupbonustime15Count1.
    virtual std::string GetEventDescription() const = 0;
};

class GoldReward final : public DailyReward {
  public:
    explicit GoldReward(int32_t goldAmount = 0) : goldAmount(goldAmount) {}

    void EarnReward(IEconomy& playerEconomy) const override;
    int32_t GetCount() const override { return goldAmount; }
    std::string GetEventDescription() const override;

    int32_t goldAmount = 0;
};

class PowerupReward final : public DailyReward {
  public:
    explicit PowerupReward(PowerUps::ID id = PowerUps::ID::NONE, int32_t count = 0)
        : powerupId(id), count(count) {}

    // The power-ups are added at no cost.
    void EarnReward(IEconomy& playerEconomy) const override;
    int32_t GetCount() const override { return count; }
    std::string GetEventDescription() const override;

    PowerUps::ID powerupId = PowerUps::ID::NONE;
    int32_t count = 0;
};

// The power-up's string id ("bonustime15"), empty for NONE or a value outside the ids.
std::string PowerUpStringId(PowerUps::ID id);

}  // namespace pigmora
