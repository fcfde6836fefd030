#pragma once
// The economy kept on the device: the economy record inside Globals::State(), saved after every
// change; prices and gold rates from remote configuration.

#include <cstdint>
#include <memory>
#include <string_view>

#include "game/progress/IEconomy.h"

namespace pigmora {

class PlayerEconomyState;

class LocalBackend : public IEconomy {
  public:
    // Loads the economy: "playereconomy.gd" merged into the record in memory (or becoming it),
    // else a new economy; an unreadable file is logged and set aside, never overwritten.
    LocalBackend();

    int32_t GetGold() override;
    bool ModifyGold(int32_t change) override;
    int32_t GetPowerUpCount(std::string_view powerUpId) override;
    bool BuyPowerup(std::string_view powerUpId, int32_t goldCost, int32_t num) override;
    bool UsePowerUp(std::string_view powerUpId) override;
    bool IsUnlockedForAccount(std::string_view unlockId) override;
    bool UnlockForAccount(std::string_view unlockId, int32_t goldCost) override;
    int32_t PurchaseCost(std::string_view itemId) override;
    int32_t LevelCompleteGoldReward(const GameState::LevelStats& levelStats, bool isWin) override;

    // The rates of the level-end gold, as remote configuration gives them; min and max are the
    // win or the loss bounds.
    struct GoldRates {
        double goldPerPoint = 0;
        double goldPerStar = 0;
        double multiplierPerStar = 0;
        double min = 0;
        double max = 0;
        double levelTypeMultiplier = 1;
    };
    static GoldRates ReadGoldRates(LevelInterface::Type levelType, bool isWin);
    // The level-end gold for the rates: a figure that is not a number or lies outside
    // 0 ... 2^31-1 (remote rates can make it anything) is logged and clamped.
    static int32_t GoldForLevel(const GoldRates& rates, const GameState::LevelStats& levelStats);
    // A configured price as gold: outside 0 ... 2^31-1 it is logged and clamped.
    static int32_t ClampPrice(std::string_view key, int64_t price);

    // The economy record in Globals::State(); a new economy if there is none.
    PlayerEconomyState& EconomyState();
    // How often the economy was saved.
    int32_t SaveCount() const { return saveCount; }

  private:
    void Load();
    void Save();

    int32_t saveCount = 0;
    // An unreadable economy file could not be set aside: it must not be overwritten.
    bool fileBlocked = false;
};

}  // namespace pigmora
