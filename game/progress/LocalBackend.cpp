#include "game/progress/LocalBackend.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/io/Log.h"
#include "game/progress/Globals.h"
#include "game/progress/PlayerEconomyState.h"
#include "game/progress/SaveState.h"
#include "game/services/ServicesManager.h"

namespace pigmora {
namespace {

constexpr int64_t GOLD_MAX = std::numeric_limits<int32_t>::max();

// The economy's analytics events; with the online services unavailable they go to the debug
// log only.
void LogGoldEarned(int32_t goldEarned) {
    engine::Debug::Log("Analytics gold earned " + std::to_string(goldEarned));
}
void LogGoldSpent(int32_t goldSpent, std::string_view itemId) {
    engine::Debug::Log("Analytics gold spent " + std::to_string(goldSpent) + " on " +
                       std::string(itemId));
}
void LogPowerupAcquired(std::string_view powerupId) {
    engine::Debug::Log("Analytics power-up acquired " + std::string(powerupId));
}
void LogPowerupUsed(std::string_view powerupId) {
    engine::Debug::Log("Analytics power-up used " + std::string(powerupId));
}

double LevelTypeGoldMultiplier(LevelInterface::Type type) {
    switch (type) {
        case LevelInterface::Type::Story:
            return ServicesManager::GetDouble("storyLevelGoldMultiplier");
        case LevelInterface::Type::Survivor:
            return ServicesManager::GetDouble("survivorLevelGoldMultiplier");
        case LevelInterface::Type::TimeChallenge:
            return ServicesManager::GetDouble("timeChallengeLevelGoldMultiplier");
        case LevelInterface::Type::TimeAttack:
            return ServicesManager::GetDouble("timeAttackLevelGoldMultiplier");
    }
    return 1.0;
}

}  // namespace

LocalBackend::LocalBackend() {
    Load();
}

PlayerEconomyState& LocalBackend::EconomyState() {
    SaveState& state = Globals::State();
    if (!state.EconomyState()) {
        state.InitEconomy();
    }
    return *state.EconomyState();
}

void LocalBackend::Load() {
    // Without an economy file the economy in memory (a cloud copy that came first) stays, else
    // a new one starts.
    Globals::State().InitEconomy();
}

void LocalBackend::Save() {
    EconomyState().SetSaveTimestamp();
    ++saveCount;
}

int32_t LocalBackend::GetGold() {
    return EconomyState().Gold();
}

bool LocalBackend::ModifyGold(int32_t change) {
    PlayerEconomyState& economy = EconomyState();
    const int64_t next = static_cast<int64_t>(economy.Gold()) + change;
    if (next < 0) {
        return false;
    }
    const auto before = economy.Gold();
    economy.SetGold(static_cast<int32_t>(std::min(next, GOLD_MAX)));
    Save();
    LogGoldEarned(economy.Gold() - before);
    return true;
}

int32_t LocalBackend::GetPowerUpCount(std::string_view powerUpId) {
    return EconomyState().GetPowerUpCount(powerUpId);
}

bool LocalBackend::BuyPowerup(std::string_view powerUpId, int32_t goldCost, int32_t num) {
    if (goldCost < 0 || num < 1) {
        engine::Debug::LogError("BuyPowerup refused: " + std::to_string(num) + " of " +
                                std::string(powerUpId) + " for " + std::to_string(goldCost) +
                                " gold");
        return false;
    }
    PlayerEconomyState& economy = EconomyState();
    if (economy.Gold() < goldCost) {
        return false;
    }
    economy.SetGold(economy.Gold() - goldCost);
    economy.ModifyPowerUpCount(std::string(powerUpId), num);
    Save();
    LogGoldSpent(goldCost, powerUpId);
    LogPowerupAcquired(powerUpId);
    return true;
}

bool LocalBackend::UsePowerUp(std::string_view powerUpId) {
    PlayerEconomyState& economy = EconomyState();
    if (economy.GetPowerUpCount(powerUpId) <= 0) {
        return false;
    }
    economy.ModifyPowerUpCount(std::string(powerUpId), -1);
    Save();
    LogPowerupUsed(powerUpId);
    return true;
}

bool LocalBackend::IsUnlockedForAccount(std::string_view unlockId) {
    return EconomyState().IsUnlocked(unlockId);
}

bool LocalBackend::UnlockForAccount(std::string_view unlockId, int32_t goldCost) {
    PlayerEconomyState& economy = EconomyState();
    if (economy.IsUnlocked(unlockId)) {
        return true;  // already owned: nothing to pay
    }
    if (goldCost < 0) {
        engine::Debug::LogError("UnlockForAccount refused: " + std::string(unlockId) + " for " +
                                std::to_string(goldCost) + " gold");
        return false;
    }
    if (economy.Gold() < goldCost) {
        return false;
    }
    economy.SetGold(economy.Gold() - goldCost);
    economy.Unlock(std::string(unlockId));
    Save();
    LogGoldSpent(goldCost, unlockId);
    return true;
}

int32_t LocalBackend::PurchaseCost(std::string_view itemId) {
    const std::string key = std::string(itemId) + "Cost";
    return ClampPrice(key, ServicesManager::GetLong(key));
}

int32_t LocalBackend::ClampPrice(std::string_view key, int64_t price) {
    if (price < 0 || price > GOLD_MAX) {
        engine::Debug::LogError("Price " + std::string(key) +
                                " out of range: " + std::to_string(price));
        return static_cast<int32_t>(std::clamp<int64_t>(price, 0, GOLD_MAX));
    }
    return static_cast<int32_t>(price);
}

LocalBackend::GoldRates LocalBackend::ReadGoldRates(LevelInterface::Type levelType, bool isWin) {
    GoldRates rates;
    rates.goldPerPoint = ServicesManager::GetDouble("goldPerPoint");
    rates.goldPerStar = ServicesManager::GetDouble("goldPerStar");
    rates.multiplierPerStar = ServicesManager::GetDouble("multiplierPerStar");
    rates.min = ServicesManager::GetDouble(isWin ? "minForWin" : "minForLoss");
    rates.max = ServicesManager::GetDouble(isWin ? "maxForWin" : "maxForLoss");
    rates.levelTypeMultiplier = LevelTypeGoldMultiplier(levelType);
    return rates;
}

int32_t LocalBackend::GoldForLevel(const GoldRates& rates,
                                   const GameState::LevelStats& levelStats) {
    const double raw =
        (rates.goldPerPoint * levelStats.highScore + rates.goldPerStar * levelStats.stars) *
        (rates.multiplierPerStar * levelStats.stars);
    // A figure that is not a number takes the minimum.
    const double clamped =
        std::isnan(raw) ? rates.min : std::min(rates.max, std::max(rates.min, raw));
    const double gold = rates.levelTypeMultiplier * clamped;
    if (std::isnan(gold)) {
        engine::Debug::LogError("Level-end gold is not a number; none is paid");
        return 0;
    }
    if (gold < 0 || gold >= static_cast<double>(GOLD_MAX) + 1.0) {
        engine::Debug::LogError("Level-end gold out of range: " + std::to_string(gold));
        return gold < 0 ? 0 : static_cast<int32_t>(GOLD_MAX);
    }
    return static_cast<int32_t>(gold);  // truncated toward zero
}

int32_t LocalBackend::LevelCompleteGoldReward(const GameState::LevelStats& levelStats, bool isWin) {
    return GoldForLevel(ReadGoldRates(levelStats.levelType, isWin), levelStats);
}

}  // namespace pigmora
