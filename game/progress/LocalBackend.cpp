/*
 * Keeps the gold, power-ups and unlocks of the player on the device, and works out prices and
 * level-end gold from the configured rates. The state lives in the SaveState of Globals, not in
 * this object; the constructor fills it from the economy file. A change is first checked, then
 * made in memory, then passed to Save, which writes the file and calls the cloud manager, and last
 * reported to analytics. Prices and rates are read afresh on each call and bounded before they
 * become 32-bit gold.
 */
#include "game/progress/LocalBackend.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "game/progress/CloudSaveManager.h"
#include "game/progress/Globals.h"
#include "game/progress/PlayerEconomyState.h"
#include "game/progress/SaveFiles.h"
#include "game/progress/SaveFormat.h"
#include "game/progress/SaveState.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/RemoteConfigDefaults.h"
#include "game/services/ServicesManager.h"

namespace pigmora {
namespace {

// Held in 64 bits so that sums and prices beyond the 32-bit range can be compared with it before
// they are narrowed.
constexpr int64_t GOLD_MAX = std::numeric_limits<int32_t>::max();

void LogGoldEarned(int32_t goldEarned) {
    AnalyticsLogger::LogGoldEarned(goldEarned);
}
void LogGoldSpent(int32_t goldSpent, std::string_view itemId) {
    AnalyticsLogger::LogGoldSpent(goldSpent, itemId);
}
void LogPowerupAcquired(std::string_view powerupId, int32_t count) {
    AnalyticsLogger::LogPowerupAcquired(powerupId, count);
}
void LogPowerupUsed(std::string_view powerupId) {
    AnalyticsLogger::LogPowerupUsed(powerupId);
}

// Each mode has its own configured factor. A value outside the listed types falls through to 1.0,
// which leaves the gold unscaled.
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

// Looks the state up on each call because Globals::Reset can replace it, and makes one if there is
// none. For the same reason the reference is for use within one operation, not for keeping.
PlayerEconomyState& LocalBackend::EconomyState() {
    SaveState& state = Globals::State();
    if (!state.EconomyState()) {
        state.InitEconomy();
    }
    return *state.EconomyState();
}

void LocalBackend::Load() {
    SaveFiles::RemoveStaleTemporaries(SaveFiles::ECONOMY_FILE);
    const auto path = engine::DataFolder::File(SaveFiles::ECONOMY_FILE);
    // A name taken by anything but a regular file is read (and refused) like a bad save.
    if (engine::InspectEntry(path) != engine::EntryKind::MISSING) {
        auto bytes = SaveFiles::ReadBounded(path, SaveFiles::MAX_SAVE_BYTES);
        // A read error takes the result type of the parser, so an unreadable file and a malformed
        // one share the report below.
        auto read = bytes ? SaveFormat::ReadEconomyState(*bytes)
                          : engine::Result<std::shared_ptr<PlayerEconomyState>>(bytes.GetError());
        if (read) {
            // Becomes the economy unless one is in memory already (a cloud copy came first).
            Globals::State().MergeEconomyState(std::move(*read));
            return;
        }
        ServicesManager::ReportError("SaveFileReadException",
                                     "Couldn't read the economy file '" +
                                         std::string(SaveFiles::ECONOMY_FILE) +
                                         "': " + read.GetError().message);
        // Never overwrite what could not be read: a new economy starts beside it.
        fileBlocked = !SaveFiles::SetAside(SaveFiles::ECONOMY_FILE).has_value();
    }
    // A new economy is written at its first change.
    Globals::State().InitEconomy();
}

void LocalBackend::Save() {
    PlayerEconomyState& economy = EconomyState();
    // Stamped before the record is encoded, so that the bytes written carry the new time.
    economy.SetSaveTimestamp();
    ++saveCount;
    // Another attempt to move the unreadable file away. If it succeeds, this same call goes on to
    // write the economy.
    if (fileBlocked) {
        fileBlocked = !SaveFiles::SetAside(SaveFiles::ECONOMY_FILE).has_value();
    }
    if (fileBlocked) {
        engine::Debug::LogError("Economy not saved: the unreadable '" +
                                std::string(SaveFiles::ECONOMY_FILE) + "' is in the way");
    } else if (auto bytes = SaveFormat::Write(economy); !bytes) {
        engine::Debug::LogError("Economy not saved: " + bytes.GetError().message);
    } else {
        SaveFiles::Write(SaveFiles::ECONOMY_FILE, *bytes);  // a failure is logged
    }
    // Reached whatever became of the local file, so a blocked or failed write does not hold back
    // the cloud copy.
    CloudSaveManager::Instance().SaveToCloud();
}

int32_t LocalBackend::GetGold() {
    return EconomyState().Gold();
}

bool LocalBackend::ModifyGold(int32_t change) {
    PlayerEconomyState& economy = EconomyState();
    // Added in 64 bits, since a 32-bit sum could overflow before it is checked. With 30 gold a
    // change of -50 gives -20 and is refused with nothing saved.
    const int64_t next = static_cast<int64_t>(economy.Gold()) + change;
    if (next < 0) {
        return false;
    }
    // Kept so that the log gets the real difference after the cap: at 2147483600 gold, a change of
    // 100 stops at 2147483647 and is logged as 47.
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
    // A negative cost would add gold and a count below 1 would buy nothing or take items away. A
    // cost of 0 is allowed.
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
    // Payment and goods are both changed before the one Save, so the file does not get the one
    // without the other. The checks above keep the difference from going below 0.
    economy.SetGold(economy.Gold() - goldCost);
    economy.ModifyPowerUpCount(std::string(powerUpId), num);
    Save();
    LogGoldSpent(goldCost, powerUpId);
    LogPowerupAcquired(powerUpId, num);
    return true;
}

bool LocalBackend::UsePowerUp(std::string_view powerUpId) {
    PlayerEconomyState& economy = EconomyState();
    // Tested before the change so that the count cannot drop below 0; a refused use is neither
    // saved nor logged.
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
    // Comes before the cost checks, so an item already owned succeeds even with a bad cost or too
    // little gold.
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
    // As with a purchase, the gold and the unlock change together before the single Save. A cost
    // of 0 passes the checks and is still saved and logged.
    economy.SetGold(economy.Gold() - goldCost);
    economy.Unlock(std::string(unlockId));
    Save();
    LogGoldSpent(goldCost, unlockId);
    return true;
}

int32_t LocalBackend::PurchaseCost(std::string_view itemId) {
    // An item id of "hat" is looked up as "hatCost". The key also serves to find the built-in
    // price.
    const std::string key = std::string(itemId) + "Cost";
    return ClampPrice(key, ServicesManager::GetLong(key));
}

int32_t LocalBackend::ClampPrice(std::string_view key, int64_t price) {
    // A negative price would hand the item out for nothing: the built-in price stands.
    if (price < 0) {
        const RemoteConfigDefaults::Entry* builtIn = RemoteConfigDefaults::Find(key);
        // The kind is tested first because std::get throws when the variant holds another type. A
        // configured price of -5 with a built-in one of 200 gives 200.
        if (builtIn != nullptr && builtIn->GetKind() == RemoteConfigDefaults::Kind::INTEGER) {
            const int64_t fallback = std::get<int64_t>(builtIn->value);
            if (fallback >= 0 && fallback <= GOLD_MAX) {
                engine::Debug::LogError("Price " + std::string(key) + " is negative (" +
                                        std::to_string(price) + "): the built-in price " +
                                        std::to_string(fallback) + " is used");
                return static_cast<int32_t>(fallback);
            }
        }
    }
    // Takes a negative price that has no usable built-in one, which becomes 0, and a price that is
    // too large: 3000000000 becomes 2147483647.
    if (price < 0 || price > GOLD_MAX) {
        engine::Debug::LogError("Price " + std::string(key) +
                                " out of range: " + std::to_string(price));
        return static_cast<int32_t>(std::clamp<int64_t>(price, 0, GOLD_MAX));
    }
    return static_cast<int32_t>(price);
}

// Gathers the figures GoldForLevel works with, so that the calculation itself reads no
// configuration. A win and a loss differ only in their bounds.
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
    // Stars count twice, in the sum and in the factor. With 0.01 per point, 5 per star and a
    // factor of 0.5 per star, a score of 1000 with 2 stars gives (10 + 10) * 1 = 20. With 0 stars
    // the product is 0, and the bounds decide the amount.
    const double raw =
        (rates.goldPerPoint * levelStats.highScore + rates.goldPerStar * levelStats.stars) *
        (rates.multiplierPerStar * levelStats.stars);
    // A figure that is not a number takes the minimum.
    const double clamped =
        std::isnan(raw) ? rates.min : std::min(rates.max, std::max(rates.min, raw));
    // The mode's factor is applied after the bounds, so the result may lie outside them: a maximum
    // of 50 times 1.5 gives 75.
    const double gold = rates.levelTypeMultiplier * clamped;
    // A bound or the mode's factor can itself be NaN. The range test below would let that through,
    // since its comparisons would be false, and converting NaN to an integer is undefined.
    if (std::isnan(gold)) {
        engine::Debug::LogError("Level-end gold is not a number; none is paid");
        return 0;
    }
    // The limit is 2^31 and not 2^31-1 because the fraction is cut off: 2147483647.5 still fits.
    // Values beyond it must not reach the cast, which would be undefined.
    if (gold < 0 || gold >= static_cast<double>(GOLD_MAX) + 1.0) {
        engine::Debug::LogError("Level-end gold out of range: " + std::to_string(gold));
        return gold < 0 ? 0 : static_cast<int32_t>(GOLD_MAX);
    }
    return static_cast<int32_t>(gold);  // truncated toward zero
}

// Works out the amount only; the gold in the economy is not changed here.
int32_t LocalBackend::LevelCompleteGoldReward(const GameState::LevelStats& levelStats, bool isWin) {
    return GoldForLevel(ReadGoldRates(levelStats.levelType, isWin), levelStats);
}

}  // namespace pigmora
