/*
 * Keeps the player's balances and settles which side wins when two saved copies meet: gold and
 * stash follow the later save time as a pair, unlocks add up.
 */
#include "game/progress/PlayerEconomyState.h"

#include <algorithm>
#include <limits>

namespace pigmora {

PlayerEconomyState::PlayerEconomyState(int32_t gold_, StashMap powerupStash_,
                                       UnlockMap unlocksAvailable_)
    : powerupStash(std::move(powerupStash_)),
      unlocksAvailable(std::move(unlocksAvailable_)),
      gold(gold_) {}

void PlayerEconomyState::Unlock(const std::string& entityName) {
    unlocksAvailable[entityName] = true;
}

bool PlayerEconomyState::IsUnlocked(std::string_view entityName) const {
    auto it = unlocksAvailable.find(std::string(entityName));
    return it != unlocksAvailable.end() && it->second;
}

int32_t PlayerEconomyState::GetPowerUpCount(std::string_view powerupName) const {
    auto it = powerupStash.find(std::string(powerupName));
    return it == powerupStash.end() ? 0 : it->second;
}

bool PlayerEconomyState::ModifyPowerUpCount(const std::string& powerupName, int32_t change) {
    int32_t& count = powerupStash[powerupName];
    // Two 32-bit values can't overflow a 64-bit sum, so the clamp sees the true result: 2147483647
    // plus 1 stays at 2147483647, while 2 with a change of -5 is stored as -3.
    const int64_t next = static_cast<int64_t>(count) + change;
    count = static_cast<int32_t>(std::clamp<int64_t>(next, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
    return true;
}

void PlayerEconomyState::MergeWith(const PlayerEconomyState& other) {
    if (&other == this) {
        return;
    }
    // Strictly earlier, so with equal times this record keeps its own gold and stash.
    if (DateTimes::IsEarlier(saveTimeStamp, other.saveTimeStamp)) {
        gold = other.gold;
        powerupStash = other.powerupStash;
    }
    // An entry stored as false is passed over; copying it would lock again what this record has
    // unlocked.
    for (const auto& [id, unlocked] : other.unlocksAvailable) {
        if (unlocked) {
            unlocksAvailable[id] = true;
        }
    }
}

void PlayerEconomyState::SetSaveTimestamp() {
    saveTimeStamp = DateTimes::LocalNow();
}

void PlayerEconomyState::SetSaveTimestamp(DateTime when) {
    saveTimeStamp = when;
}

}  // namespace pigmora
