#pragma once
// Starting blocks described as bands of rows filled by a colour pattern, with a rule that marks
// some generated blocks as required for the win.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/io/Result.h"
#include "game/core/ColorMap.h"

namespace pigmora {

class WinLoseConditions;

class BlockGenerationGroup {
  public:
    enum class BlockPattern : int32_t {
        RANDOM = 0,
        ALTERNATING = 1,
        STRIPED = 2,
        HALF_FIRST_COLOR_ALTERNATING = 3,
        BAYER = 4,
        // Each pyramid form colours its cells like the value 5 below it and only leaves out
        // cells, so that the band narrows to one block in column 4 at its top row.
        PYRAMID_RANDOM = 5,
        PYRAMID_ALTERNATING = 6,
        PYRAMID_STRIPED = 7,
        PYRAMID_HALF_FIRST_COLOR_ALTERNATING = 8,
        PYRAMID_BAYER = 9,
    };
    enum class RequiredPattern : int32_t {
        ALL = 0,
        NONE = 1,
        FIRST_COLOR = 2,
        FIFTY_PERCENT = 3,
        EVERY_OTHER = 4,
        ALL_BUT_FIRST = 5,
    };

    static constexpr int32_t COLUMNS = 9;

    BlockGenerationGroup() = default;
    BlockGenerationGroup(int32_t startHeight, int32_t height, ColorArray blockColors,
                         BlockPattern pattern, RequiredPattern requiredPattern);

    int32_t startHeight = 0;
    int32_t height = 0;
    ColorArray blockColors;
    BlockPattern pattern = BlockPattern::RANDOM;
    RequiredPattern requiredPattern = RequiredPattern::ALL;

    // Appends the band's blocks, row by row from the bottom, each row left to right. A palette
    // the pattern cannot use is logged and the band adds nothing.
    void CreateBlocks(WinLoseConditions& winLoseConditions) const;
    // Whether the palette suits the pattern: at least one colour, and at least two for the
    // patterns that split the cells between the first colour and the others.
    engine::Status Validate() const;
};

class BlockGenerator {
  public:
    BlockGenerator() = default;
    BlockGenerator(int32_t startHeight, int32_t height, ColorArray blockColors,
                   BlockGenerationGroup::BlockPattern pattern,
                   BlockGenerationGroup::RequiredPattern requiredPattern);

    std::vector<BlockGenerationGroup> blockGroups;

    // Every group's blocks, in list order.
    void CreateBlocks(WinLoseConditions& winLoseConditions) const;
    engine::Status Validate() const;
};

std::string_view BlockPatternName(BlockGenerationGroup::BlockPattern value);
std::string_view RequiredPatternName(BlockGenerationGroup::RequiredPattern value);
std::optional<BlockGenerationGroup::BlockPattern> BlockPatternFromName(std::string_view name);
std::optional<BlockGenerationGroup::RequiredPattern> RequiredPatternFromName(std::string_view name);

}  // namespace pigmora
