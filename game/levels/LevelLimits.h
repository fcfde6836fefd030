#pragma once
// The bounds every level definition must keep, whether it comes from a level file (JSON) or a
// downloaded level-data file. Past any of them the level is refused with the member's path; the
// README's limits table lists the same numbers.

#include <cstddef>
#include <cstdint>

namespace pigmora {

struct LevelLimits {
    // Level groups of a level-data file (of nine levels each).
    static constexpr size_t MAX_GROUPS = 100;
    static constexpr int32_t COLUMNS = 9;
    // Rows a starting block or a generated band may reach. The lose line lies about twelve
    // rows above the floor, so nothing playable goes higher.
    static constexpr int32_t ROWS = 20;
    // Starting blocks of all three conditions, plus nine per row of every generator band. At
    // this count the first second of play still takes a few hundredths of a second (see
    // bench/level); ten times as many stalls the level start.
    static constexpr size_t MAX_BLOCKS = 2000;
    static constexpr size_t MAX_BANDS = ROWS;
    // Colour lists may repeat a colour to weight it.
    static constexpr size_t MAX_COLORS_IN_LIST = 64;
    // One entry per colour.
    static constexpr size_t MAX_MAP_ENTRIES = 9;
    static constexpr size_t MAX_TUTORIALS = 16;
    static constexpr size_t MAX_START_TEXT = 1000;
    static constexpr int32_t MAX_SCORE = 100'000'000;
    // Matches to make or to lose at, per colour.
    static constexpr int32_t MAX_MATCHES = 100'000;
    static constexpr int32_t MAX_POINTS = 100'000;
    // Time limits in seconds; 0 or less means none.
    static constexpr int32_t MAX_SECONDS = 86'400;
    static constexpr float MIN_SPAWN_FREQUENCY = 0.01f;
    static constexpr float MAX_SPAWN_FREQUENCY = 3600.0f;
};

}  // namespace pigmora
