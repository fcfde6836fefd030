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
    // Blocks one conditions object may list: its starting blocks, or, when it has none, nine
    // per row of its generator bands. The field holds one per cell (StartingLayout: a block on
    // a cell an earlier one took is left out), so play never sees more than COLUMNS * ROWS of
    // them; the bound keeps what is read, checked and laid out small (a level of 2,000 starts
    // and plays its first second in a few hundredths; see bench/level).
    static constexpr size_t MAX_BLOCKS = 2000;
    static constexpr size_t MAX_BANDS = ROWS;
    // Colour lists may repeat a colour to weight it.
    static constexpr size_t MAX_COLORS_IN_LIST = 64;
    // One entry per colour.
    static constexpr size_t MAX_MAP_ENTRIES = 9;
    static constexpr size_t MAX_TUTORIALS = 16;
    static constexpr size_t MAX_START_TEXT = 1000;
    static constexpr int32_t MAX_SCORE = 2'147'483'647;
    // Matches to make or to lose at, per colour.
    static constexpr int32_t MAX_MATCHES = 100'000;
    static constexpr int32_t MAX_POINTS = 100'000;
    // Time limits in seconds; 0 or less means none.
    static constexpr int32_t MAX_SECONDS = 86'400;
    static constexpr float MIN_SPAWN_FREQUENCY = 0.01f;
    static constexpr float MAX_SPAWN_FREQUENCY = 1e6f;
};

}  // namespace pigmora
