#pragma once
// The player's gold, stash of pre-level power-ups (by power-up string id) and unlocked content
// (by unlock id), with how two copies of it merge.

#include <cstddef>  // before OrderedMap.h, which uses size_t without it
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/nrbf/OrderedMap.h"
#include "game/progress/DateTimes.h"

namespace pigmora {

class PlayerEconomyState {
  public:
    using StashMap = engine::nrbf::OrderedMap<std::string, int32_t>;
    using UnlockMap = engine::nrbf::OrderedMap<std::string, bool>;

    PlayerEconomyState() = default;
    PlayerEconomyState(int32_t gold, StashMap powerupStash, UnlockMap unlocksAvailable);

    void Unlock(const std::string& entityName);
    // A missing key is locked.
    bool IsUnlocked(std::string_view entityName) const;
    // A missing key counts 0.
    int32_t GetPowerUpCount(std::string_view powerupName) const;
    // Adds `change` (creating the key); no lower bound, but the count saturates at the 32-bit
    // limits instead of wrapping.
    bool ModifyPowerUpCount(const std::string& powerupName, int32_t change);

    // Gold and power-ups come from the other copy when it was saved later; unlocks from both,
    // never removed. Merging a record with itself changes nothing.
    void MergeWith(const PlayerEconomyState& newEconomyState);

    void SetSaveTimestamp();
    void SetSaveTimestamp(DateTime when);
    const DateTime& SaveTimeStamp() const { return saveTimeStamp; }

    int32_t Gold() const { return gold; }
    void SetGold(int32_t value) { gold = value; }

    const StashMap& PowerupStash() const { return powerupStash; }
    const UnlockMap& UnlocksAvailable() const { return unlocksAvailable; }

  private:
    // Members, in declaration order of the record; gold is the storage of Gold.
    StashMap powerupStash;
    UnlockMap unlocksAvailable;
    DateTime saveTimeStamp = DateTimes::MinValue();
    int32_t gold = 0;
};

}  // namespace pigmora
