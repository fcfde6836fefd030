// Starting-block bands: every pattern against worked rows, pyramid cuts, required rules, the
// random draws, and palettes the patterns cannot use.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Random.h"
#include "game/levels/BlockGenerator.h"
#include "game/levels/WinLoseConditions.h"

using namespace pigmora;

namespace {

using Pattern = BlockGenerationGroup::BlockPattern;
using Required = BlockGenerationGroup::RequiredPattern;

// The letters are the ones Row prints, so a palette and its expected rows read alike.
constexpr CubeColor B = CubeColor::BLUE, R = CubeColor::RED, Y = CubeColor::YELLOW,
                    G = CubeColor::GREEN;

// Row y of the generated blocks as colour letters, '.' for a missing cell; '*' after a letter
// marks a required block.
std::string Row(const std::vector<StartingBlock>& blocks, int y) {
    std::string cells(9, '.');
    std::string required(9, ' ');
    for (const auto& b : blocks) {
        // The bounds check protects the indexing below; a block outside columns 0 to 8 is left out
        // of the row text.
        if (b.y == y && b.x >= 0 && b.x < 9) {
            // Uppercases the first letter of a lowercase colour name: 'b' is 98, less 97 plus 65
            // gives 66, 'B'. Colours with the same initial print alike, so the cases use only
            // colours whose letters differ.
            cells[static_cast<size_t>(b.x)] = GetNameForColor(b.color)[0] - 'a' + 'A';
            required[static_cast<size_t>(b.x)] = b.requiredForLevelWin ? '*' : ' ';
        }
    }
    std::string out;
    for (size_t i = 0; i < 9; ++i) {
        out += cells[i];
        if (required[i] == '*') {
            out += '*';
        }
    }
    return out;
}

// CreateBlocks adds to the list inside the conditions, so fresh conditions make the result exactly
// what this generator produced.
std::vector<StartingBlock> Generate(const BlockGenerator& g) {
    WinLoseConditions c;
    g.CreateBlocks(c);
    return c.startingBlocks;
}

TEST(BlockGenerator, PatternsLayOutTheirRows) {
    struct Case {
        const char* what;
        Pattern pattern;
        Required required;
        ColorArray palette;
        int height;
        std::vector<std::string> rows;  // from the bottom
    };
    // Alternating picks palette slot (x + y) % size: with three colours, row 1 starts at slot 1,
    // R, whereas a count running on from row 0 would give 9 % 3 = 0, B. Striped uses x alone, so
    // its rows repeat. Every-other marks cells where x + y is even. All-but-first compares colours
    // and not slots, so the second B in {B, R, B} stays unmarked. Pyramids keep the column's
    // colour and only cut the sides: of BRBRBRBRB, columns 2 to 6 remain.
    const std::vector<Case> cases = {
        {"half first colour alternating",
         Pattern::HALF_FIRST_COLOR_ALTERNATING,
         Required::NONE,
         {B, R, Y},
         1,
         {"BRBYBRBYB"}},
        {"alternating",
         Pattern::ALTERNATING,
         Required::NONE,
         {B, R, Y},
         2,
         {"BRYBRYBRY", "RYBRYBRYB"}},
        {"bayer, first colour required",
         Pattern::BAYER,
         Required::FIRST_COLOR,
         {R, B, Y},
         2,
         {"R*BR*BR*BR*BR*", "YR*YR*YR*YR*Y"}},
        {"striped",
         Pattern::STRIPED,
         Required::ALL,
         {B, R, Y, G},
         2,
         {"B*R*Y*G*B*R*Y*G*B*", "B*R*Y*G*B*R*Y*G*B*"}},
        {"alternating, four colours: each row one further",
         Pattern::ALTERNATING,
         Required::NONE,
         {B, R, Y, G},
         3,
         {"BRYGBRYGB", "RYGBRYGBR", "YGBRYGBRY"}},
        {"every other marks the even cells",
         Pattern::STRIPED,
         Required::EVERY_OTHER,
         {B},
         2,
         {"B*BB*BB*BB*BB*", "BB*BB*BB*BB*B"}},
        {"all but first, first colour listed again",
         Pattern::STRIPED,
         Required::ALL_BUT_FIRST,
         {B, R, B},
         1,
         {"BR*BBR*BBR*B"}},
        {"pyramid striped",
         Pattern::PYRAMID_STRIPED,
         Required::NONE,
         {B, R},
         3,
         {"..BRBRB..", "...RBR...", "....B...."}},
        {"pyramid bayer colours like bayer",
         Pattern::PYRAMID_BAYER,
         Required::NONE,
         {R, B, Y},
         2,
         {"...BRB...", "....Y...."}},
    };
    for (const Case& c : cases) {
        // The band starts at height 0, so y runs directly over the expected rows.
        auto blocks = Generate(BlockGenerator(0, c.height, c.palette, c.pattern, c.required));
        std::vector<std::string> rows;
        for (int y = 0; y < c.height; ++y) {
            rows.push_back(Row(blocks, y));
        }
        EXPECT_EQ(rows, c.rows) << c.what;
        // Row by row from the bottom, each row left to right.
        for (size_t i = 1; i < blocks.size(); ++i) {
            // The strict comparisons also refuse two blocks in one cell, which Row would hide by
            // keeping the later one.
            EXPECT_TRUE(blocks[i - 1].y < blocks[i].y ||
                        (blocks[i - 1].y == blocks[i].y && blocks[i - 1].x < blocks[i].x))
                << c.what;
        }
    }
}

TEST(BlockGenerator, PyramidOfSixRowsNarrowsToOneBlock) {
    auto blocks =
        Generate(BlockGenerator(2, 6, {B, R}, Pattern::PYRAMID_ALTERNATING, Required::ALL));
    std::map<int, int> perRow;
    for (const auto& b : blocks) {
        ++perRow[b.y];
    }
    // Counted from the top, the rows are 1, 3, 5, 7, 9 and 11 wide, and the last is capped at the
    // board's 9 columns. With a start height of 2 the keys run from 2 to 7, and two full rows lie
    // at the bottom.
    EXPECT_EQ(perRow, (std::map<int, int>{{2, 9}, {3, 9}, {4, 7}, {5, 5}, {6, 3}, {7, 1}}));
}

TEST(BlockGenerator, GroupsAppendInOrderAndEachBlockHasItsOwnGuid) {
    BlockGenerator g;
    g.blockGroups.emplace_back(3, 1, ColorArray{R}, Pattern::STRIPED, Required::NONE);
    g.blockGroups.emplace_back(0, 1, ColorArray{B}, Pattern::STRIPED, Required::NONE);
    g.blockGroups.emplace_back(5, 0, ColorArray{Y}, Pattern::STRIPED,
                               Required::NONE);  // empty band
    auto blocks = Generate(g);
    // Two full rows of 9; the band of height 0 adds none. Index 9 is therefore the first block of
    // the second group, which stays second although it lies lower on the board.
    ASSERT_EQ(blocks.size(), 18u);
    EXPECT_EQ(blocks[0].y, 3);
    EXPECT_EQ(blocks[9].y, 0);
    EXPECT_EQ(blocks[9].color, B);
    EXPECT_NE(blocks[0].guid, blocks[1].guid);
}

TEST(BlockGenerator, RandomCellsDrawColourThenRequiredFromTheSharedSource) {
    // The engine has to exist before Generate, which draws from the shared random source.
    engine::Engine engine({.seed = 11});
    auto blocks =
        Generate(BlockGenerator(0, 2, {B, R, Y}, Pattern::RANDOM, Required::FIFTY_PERCENT));
    ASSERT_EQ(blocks.size(), 18u);
    // Rewinds the source to the same seed and replays it: two draws per block in list order,
    // colour first. One additional or swapped draw in the generator would shift the expectations
    // that follow.
    engine::Random::InitState(11);
    for (const auto& b : blocks) {
        CubeColor color = ColorArray{B, R, Y}[static_cast<size_t>(engine::Random::Range(0, 3))];
        bool required = engine::Random::Range(0, 2) == 0;
        EXPECT_EQ(b.color, color);
        EXPECT_EQ(b.requiredForLevelWin, required);
    }
}

TEST(BlockGenerator, UnusablePalettesAreLoggedAndAddNothing) {
    struct Case {
        Pattern pattern;
        ColorArray palette;
    };
    // Alternating and random need at least one colour; the half-first and Bayer patterns, pyramid
    // or not, need a second.
    const std::vector<Case> cases = {
        {Pattern::ALTERNATING, {}},
        {Pattern::RANDOM, {}},
        {Pattern::HALF_FIRST_COLOR_ALTERNATING, {B}},
        {Pattern::BAYER, {R}},
        {Pattern::PYRAMID_HALF_FIRST_COLOR_ALTERNATING, {B}},
        {Pattern::PYRAMID_BAYER, {R}},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        BlockGenerator g(0, 2, c.palette, c.pattern, Required::ALL);
        EXPECT_FALSE(g.Validate()) << BlockPatternName(c.pattern);
        EXPECT_TRUE(Generate(g).empty());
        // One error in total across Validate and CreateBlocks, not one per call, row or cell.
        EXPECT_EQ(log.CountLevel(engine::LogLevel::ERROR), 1u);
    }
    // The counterpart: a single colour is enough for stripes.
    EXPECT_TRUE(BlockGenerator(0, 1, {B}, Pattern::STRIPED, Required::ALL).Validate());
}

}  // namespace
