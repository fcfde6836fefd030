#pragma once
// Bounds of the reward and challenge data files, beside those of the levels (LevelLimits.h).
// A file past any of them is refused as a whole, naming the entry; the README's limits table
// lists the same numbers.

#include <cstddef>
#include <cstdint>

namespace pigmora {

struct DataLimits {
    static constexpr size_t MAX_REWARDS_PER_GROUP = 100;
    static constexpr size_t MAX_CHALLENGES_PER_DIFFICULTY = 100;
    // A reward of more gold than a player earns in months is a mistake in the file.
    static constexpr int32_t MAX_REWARD_GOLD = 1'000'000;
    static constexpr int32_t MAX_REWARD_POWERUPS = 1000;
    static constexpr int32_t MAX_CHALLENGE_TARGET = 10'000'000;
};

}  // namespace pigmora
