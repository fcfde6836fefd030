/*
 * Pays gold and power-up rewards into the player's economy and builds their analytics names, with
 * power-up ids turned into strings by one shared lookup that yields an empty string for an id the
 * map lacks.
 */
#include "game/progress/DailyReward.h"

#include "game/progress/IEconomy.h"

namespace pigmora {

std::string PowerUpStringId(PowerUps::ID id) {
    auto it = PowerUps::ID_TO_STRING.find(id);
    return it == PowerUps::ID_TO_STRING.end() ? std::string() : it->second;
}

void GoldReward::EarnReward(IEconomy& playerEconomy) const {
    playerEconomy.ModifyGold(goldAmount);
}

std::string GoldReward::GetEventDescription() const {
    return "Gold" + std::to_string(goldAmount);
}

void PowerupReward::EarnReward(IEconomy& playerEconomy) const {
    playerEconomy.BuyPowerup(PowerUpStringId(powerupId), 0, count);
}

std::string PowerupReward::GetEventDescription() const {
    return "Powerup" + PowerUpStringId(powerupId) + "Count" + std::to_string(count);
}

}  // namespace pigmora
