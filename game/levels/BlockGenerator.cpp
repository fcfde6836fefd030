/*
 * Turns bands of rows into starting blocks. BlockGenerator runs its groups in turn; a group checks
 * its palette, walks its cells, works out a palette index from the cell's position or a random
 * draw, applies the required rule and appends to the conditions' startingBlocks. Nothing is
 * cleared first, so running it twice on the same conditions adds the blocks twice. The name
 * functions translate the two enumerations to and from text.
 */
#include "game/levels/BlockGenerator.h"

#include <array>
#include <string>

#include "engine/io/Log.h"
#include "engine/scene/Random.h"
#include "game/levels/WinLoseConditions.h"

namespace pigmora {
namespace {

using BlockPattern = BlockGenerationGroup::BlockPattern;
using RequiredPattern = BlockGenerationGroup::RequiredPattern;

// Indexed by the enumeration's value, so the order here must follow BlockPattern; a new value
// needs its name at the same position and the bound in BlockPatternName raised.
constexpr std::array<std::string_view, 10> PATTERN_NAMES = {
    "RANDOM",
    "ALTERNATING",
    "STRIPED",
    "HALF_FIRST_COLOR_ALTERNATING",
    "BAYER",
    "PYRAMID_RANDOM",
    "PYRAMID_ALTERNATING",
    "PYRAMID_STRIPED",
    "PYRAMID_HALF_FIRST_COLOR_ALTERNATING",
    "PYRAMID_BAYER",
};
constexpr std::array<std::string_view, 6> REQUIRED_NAMES = {
    "ALL", "NONE", "FIRST_COLOR", "FIFTY_PERCENT", "EVERY_OTHER", "ALL_BUT_FIRST",
};

bool IsPyramid(BlockPattern p) {
    auto v = static_cast<int32_t>(p);
    return v >= 5 && v <= 9;
}

// The pattern a cell is coloured by: a pyramid form colours like its flat form.
BlockPattern FlatForm(BlockPattern p) {
    return IsPyramid(p) ? static_cast<BlockPattern>(static_cast<int32_t>(p) - 5) : p;
}

bool NeedsTwoColors(BlockPattern p) {
    BlockPattern flat = FlatForm(p);
    return flat == BlockPattern::HALF_FIRST_COLOR_ALTERNATING || flat == BlockPattern::BAYER;
}

// The % operator keeps the sign of a, and a band may start below row 0: Mod(-1, 3) gives 2 where
// -1 % 3 gives -1, which is no palette index. n must be above 0.
int Mod(int a, int n) {
    int m = a % n;
    return m < 0 ? m + n : m;
}

}  // namespace

BlockGenerationGroup::BlockGenerationGroup(int32_t startHeight_, int32_t height_,
                                           ColorArray blockColors_, BlockPattern pattern_,
                                           RequiredPattern requiredPattern_)
    : startHeight(startHeight_),
      height(height_),
      blockColors(std::move(blockColors_)),
      pattern(pattern_),
      requiredPattern(requiredPattern_) {}

engine::Status BlockGenerationGroup::Validate() const {
    if (blockColors.empty()) {
        return engine::MakeError("block generation group has no colours");
    }
    // These patterns take a remainder by n - 1, which would divide by zero with a single colour.
    if (blockColors.size() < 2 && NeedsTwoColors(pattern)) {
        return engine::MakeError("block pattern " + std::string(BlockPatternName(pattern)) +
                                 " needs at least two colours");
    }
    return {};
}

void BlockGenerationGroup::CreateBlocks(WinLoseConditions& conditions) const {
    if (height <= 0) {
        return;
    }
    if (auto st = Validate(); !st) {
        engine::Debug::LogError("Starting blocks not generated: " + st.GetError().message);
        return;
    }
    const int n = static_cast<int>(blockColors.size());
    const int top = startHeight + height - 1;
    const BlockPattern flat = FlatForm(pattern);
    for (int i = startHeight; i <= top; ++i) {
        for (int j = 0; j < COLUMNS; ++j) {
            if (IsPyramid(pattern)) {
                // k counts rows down from the top, and the row spans columns 4 - k to 4 + k: just
                // column 4 at k = 0, columns 3 to 5 at k = 1, all nine from k = 4 on.
                int k = top - i;
                if (j < 4 - k || j > 4 + k) {
                    continue;
                }
            }
            StartingBlock block;
            block.x = j;
            block.y = i;
            // Neighbouring cells differ by one in s, so its parity makes a checkerboard.
            const int s = i + j;
            int index = 0;
            switch (flat) {
                case BlockPattern::ALTERNATING:
                    index = Mod(s, n);
                    break;
                case BlockPattern::STRIPED:
                    index = Mod(j, n);
                    break;
                case BlockPattern::HALF_FIRST_COLOR_ALTERNATING:
                    // Even cells take the first colour; odd cells step through the rest. With
                    // three colours, row 0 gives indexes 0 1 0 2 0 1 0 2 0.
                    index = Mod(s, 2) == 0 ? 0 : 1 + Mod(s / 2, n - 1);
                    break;
                case BlockPattern::BAYER:
                    // The other colour depends on the row here: with three colours, odd cells are
                    // index 1 in row 0 and index 2 in row 1.
                    index = Mod(s, 2) == 0 ? 0 : 1 + Mod(i, n - 1);
                    break;
                default:
                    index = engine::Random::Range(0, n);
                    break;
            }
            block.color = blockColors[static_cast<size_t>(index)];
            switch (requiredPattern) {
                case RequiredPattern::ALL:
                    block.requiredForLevelWin = true;
                    break;
                case RequiredPattern::FIRST_COLOR:
                    // Colours are compared, not indexes, so a palette that repeats its first
                    // colour marks the repeats too.
                    block.requiredForLevelWin = block.color == blockColors[0];
                    break;
                case RequiredPattern::FIFTY_PERCENT:
                    block.requiredForLevelWin = engine::Random::Range(0, 2) == 0;
                    break;
                case RequiredPattern::EVERY_OTHER:
                    block.requiredForLevelWin = Mod(s, 2) == 0;
                    break;
                case RequiredPattern::ALL_BUT_FIRST:
                    block.requiredForLevelWin = block.color != blockColors[0];
                    break;
                default:
                    block.requiredForLevelWin = false;
                    break;
            }
            conditions.startingBlocks.push_back(block);
        }
    }
}

BlockGenerator::BlockGenerator(int32_t startHeight, int32_t height, ColorArray blockColors,
                               BlockGenerationGroup::BlockPattern pattern,
                               BlockGenerationGroup::RequiredPattern requiredPattern) {
    blockGroups.emplace_back(startHeight, height, std::move(blockColors), pattern, requiredPattern);
}

void BlockGenerator::CreateBlocks(WinLoseConditions& conditions) const {
    for (const auto& group : blockGroups) {
        group.CreateBlocks(conditions);
    }
}

engine::Status BlockGenerator::Validate() const {
    for (const auto& group : blockGroups) {
        // Stops at the first group with a fault; a generator with no groups is valid.
        if (auto st = group.Validate(); !st) {
            return st;
        }
    }
    return {};
}

std::string_view BlockPatternName(BlockPattern value) {
    auto i = static_cast<int32_t>(value);
    // A value outside the table gives an empty name.
    return i >= 0 && i < 10 ? PATTERN_NAMES[static_cast<size_t>(i)] : std::string_view{};
}
std::string_view RequiredPatternName(RequiredPattern value) {
    auto i = static_cast<int32_t>(value);
    return i >= 0 && i < 6 ? REQUIRED_NAMES[static_cast<size_t>(i)] : std::string_view{};
}
std::optional<BlockPattern> BlockPatternFromName(std::string_view name) {
    // Names match exactly, upper case included; anything else gives nullopt.
    for (size_t i = 0; i < PATTERN_NAMES.size(); ++i) {
        if (PATTERN_NAMES[i] == name) {
            return static_cast<BlockPattern>(i);
        }
    }
    return std::nullopt;
}
std::optional<RequiredPattern> RequiredPatternFromName(std::string_view name) {
    for (size_t i = 0; i < REQUIRED_NAMES.size(); ++i) {
        if (REQUIRED_NAMES[i] == name) {
            return static_cast<RequiredPattern>(i);
        }
    }
    return std::nullopt;
}

}  // namespace pigmora
