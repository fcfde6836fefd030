// Level definitions: start texts, points, names, star defaults and the catalogue builders.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "game/levels/BlockGenerator.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelInfo.h"
#include "game/levels/SpawnInfo.h"
#include "game/levels/StartingLayout.h"
#include "game/levels/WinLoseConditions.h"
#include "game/levels/WinLoseGenerator.h"

using namespace pigmora;

namespace {

using Type = LevelInterface::Type;
using Layout = LevelInterface::SuckerLayout;

// Fills the conditions before the level gets them. The level has no spawn colours yet, so a test
// that expects Validate() to pass must set them.
std::shared_ptr<LevelImpl> LevelWith(std::function<void(WinLoseConditions&)> fill) {
    auto level = std::make_shared<LevelImpl>();
    auto c = std::make_shared<WinLoseConditions>();
    fill(*c);
    level->SetWinLoseConditions(c);
    return level;
}

// Rows that set two rules at once show which one wins; the others set a single rule and check its
// text.
TEST(LevelImpl, DefaultStartTextFollowsTheFirstRuleThatApplies) {
    // The first row's lambda captures this by reference, so it must stay alive until the loop has
    // run.
    StartingBlock required;
    required.requiredForLevelWin = true;
    struct Case {
        const char* what;
        std::function<void(WinLoseConditions&)> fill;
        const char* text;  // null: stays unset
    };
    const std::vector<Case> cases = {
        {"required block beats score",
         [&](WinLoseConditions& c) {
             // Both rules apply here: the required block decides the text although the score is
             // set as well.
             c.startingBlocks.push_back(required);
             c.score = 100;
         },
         "Clear the blocks marked with stars to win."},
        {"score", [](WinLoseConditions& c) { c.score = 1; },
         "Score points by creating matches. Larger matches and Power Blocks are worth more "
         "points."},
        {"black beats grey",
         [](WinLoseConditions& c) {
             // Grey goes in first, so a search that took the first entry would give the grey text.
             // Black must win by rule, not by its place in the map.
             c.numMatches->emplace(CubeColor::GREY, 3);
             c.numMatches->emplace(CubeColor::BLACK, 3);
         },
         "Black blocks are only cleared by using Powered Blocks."},
        {"grey", [](WinLoseConditions& c) { c.numMatches->emplace(CubeColor::GREY, 3); },
         "Grey blocks are cleared by creating matches of adjacent blocks."},
        {"plain matches", [](WinLoseConditions& c) { c.numMatches->emplace(CubeColor::RED, 3); },
         "When 3 or more blocks of the same color touch, they create a match and are cleared "
         "from the board."},
        {"last powered colour with a text wins",
         [](WinLoseConditions& c) {
             // Red and blue both have a text of their own and blue comes later, so blue replaces
             // red. Grey is last but has none, so it leaves blue's text standing.
             c.numPoweredMatches->emplace(CubeColor::RED, 1);
             c.numPoweredMatches->emplace(CubeColor::BLUE, 1);
             c.numPoweredMatches->emplace(CubeColor::GREY, 1);
         },
         "When you clear a blue Power Block, its entire column is also cleared. Make a Power "
         "Block by launching a block into a falling block of the same color."},
        {"powered grey only",
         [](WinLoseConditions& c) { c.numPoweredMatches->emplace(CubeColor::BLACK, 1); },
         "Make a Power Block by launching a block into a falling block of the same color."},
        {"unmarked unrequired starting blocks",
         [](WinLoseConditions& c) { c.startingBlocks.emplace_back(); }, nullptr},
        {"nothing", [](WinLoseConditions&) {}, nullptr},
    };
    for (const Case& c : cases) {
        auto level = LevelWith(c.fill);
        // The text is chosen here, not when the conditions are set, so StartText() is read only
        // after this call.
        level->InitializeForGame();
        if (c.text == nullptr) {
            EXPECT_FALSE(level->StartText().has_value()) << c.what;
        } else {
            // value_or turns a missing text into a plain mismatch instead of a read from an empty
            // optional.
            EXPECT_EQ(level->StartText().value_or("<none>"), c.text) << c.what;
        }
    }
    // A level's own text stays; an empty one is replaced.
    auto own = LevelWith([](WinLoseConditions& c) { c.score = 5; });
    own->SetStartText("Own words.");
    own->InitializeForGame();
    EXPECT_EQ(*own->StartText(), "Own words.");
    // The level has been initialised once already. The next call must still notice the empty text
    // and choose one from the conditions, here by the score of 5.
    own->SetStartText("");
    own->InitializeForGame();
    EXPECT_NE(*own->StartText(), "");
}

// A lookup tries the level's own map, then the default map, and gives 0 when neither has the
// colour.
TEST(LevelImpl, PointsComeFromTheLevelsMapThenTheDefaults) {
    LevelImpl level;
    const std::vector<std::pair<CubeColor, int>> defaults = {
        {CubeColor::BLUE, 1},  {CubeColor::RED, 1},    {CubeColor::YELLOW, 1},
        {CubeColor::GREEN, 2}, {CubeColor::PURPLE, 2}, {CubeColor::ORANGE, 2},
        {CubeColor::WHITE, 3}, {CubeColor::GREY, 4},   {CubeColor::BLACK, 5},
    };
    for (auto [color, points] : defaults) {
        EXPECT_EQ(level.GetPointsForColor(color), points);
    }
    EXPECT_EQ(level.cubeColorToValueMap, level.defaultColorToValueMap);  // one map object
    // Holds blue alone, so blue now gives 10 while white, missing here, still gives its default of
    // 3.
    auto own = MakeColorMap();
    own->emplace(CubeColor::BLUE, 10);
    level.SetCubeColorToValueMap(own);
    EXPECT_EQ(level.GetPointsForColor(CubeColor::BLUE), 10);
    EXPECT_EQ(level.GetPointsForColor(CubeColor::WHITE), 3);
    // Every default is at least 1, so 0 can only come from a colour that neither map knows.
    EXPECT_EQ(level.GetPointsForColor(static_cast<CubeColor>(0)), 0);
}

// A story level shows its id plus one, so id 41 reads "42", while its string id keeps the raw 41.
// The three other named types use a prefix and the layout's name. An unknown type shows the bare
// id, 12 as "12", and has an empty string id.
TEST(LevelImpl, DisplayStringAndStringIdByTypeAndLayout) {
    struct Case {
        Type type;
        Layout layout;
        int id;
        const char* display;
        const char* stringId;
    };
    const std::vector<Case> cases = {
        {Type::Story, Layout::SIX, 0, "1", "Story0"},
        {Type::Story, Layout::TWO, 41, "42", "Story41"},
        {Type::Survivor, Layout::EIGHT, 0, "S EIGHT", "SurvivorEIGHT"},
        {Type::TimeChallenge, Layout::TWO, 0, "TC TWO", "TimeChallengeTWO"},
        {Type::TimeAttack, Layout::THREE_R, 0, "TA THREE_R", "TimeAttackTHREE_R"},
        {Type::TimeAttack, Layout::THREE_L, 0, "TA THREE_L", "TimeAttackTHREE_L"},
        {static_cast<Type>(7), Layout::SIX, 12, "12", ""},
    };
    for (const Case& c : cases) {
        LevelImpl level;
        level.SetLevelType(c.type);
        level.SetSuckerLayout(c.layout);
        level.SetLevelId(c.id);
        EXPECT_EQ(level.GetDisplayString(), c.display);
        EXPECT_EQ(level.GetLevelStringId(), c.stringId);
    }
}

TEST(LevelImpl, StarConditionsAreMadeOnceOnFirstRead) {
    LevelImpl level;
    // The first read creates the conditions with the default of 90 seconds used. The second read
    // must return the same object, or changes made through one pointer would be lost to the next
    // reader.
    auto two = level.TwoStarConditions();
    EXPECT_EQ(two->timeUsedLimit, 90);
    EXPECT_EQ(level.TwoStarConditions(), two);
    EXPECT_EQ(level.ThreeStarConditions()->timeUsedLimit, 60);
    // Replaces conditions that the read above has just created, so a default made earlier doesn't
    // block a later setter.
    auto own = std::make_shared<WinLoseConditions>();
    level.SetThreeStarConditions(own);
    EXPECT_EQ(level.ThreeStarConditions(), own);
}

TEST(LevelImpl, GeneratedStartingBlocksAreMadeOnceAndKept) {
    // The seed is fixed, yet nothing below depends on which colours the RANDOM pattern picks, just
    // on the count and the GUIDs.
    engine::Engine engine({.seed = 3});
    auto level = LevelWith([](WinLoseConditions& c) {
        // Start height 0 and height 2 give two full rows of nine columns, hence the 18 blocks
        // expected below.
        c.SetBlockGenerator(
            std::make_shared<BlockGenerator>(0, 2, ColorArray{CubeColor::BLUE, CubeColor::RED},
                                             BlockGenerationGroup::BlockPattern::RANDOM,
                                             BlockGenerationGroup::RequiredPattern::FIFTY_PERCENT));
    });
    level->InitializeForGame();
    // A copy on purpose: with a reference, the loop would compare the list with itself after the
    // second call.
    auto first = level->WinLoseConditions()->startingBlocks;
    ASSERT_EQ(first.size(), 18u);
    level->InitializeForGame();
    const auto& again = level->WinLoseConditions()->startingBlocks;
    ASSERT_EQ(again.size(), 18u);
    for (size_t i = 0; i < first.size(); ++i) {
        // The count would be 18 for a rebuilt list as well, so the GUIDs are what tells kept
        // blocks from new ones.
        EXPECT_EQ(again[i].guid, first[i].guid);
    }
}

TEST(LevelBuilders, AssembleALevelTheWayTheCatalogueDoes) {
    auto colors = std::make_shared<ColorArray>(ColorArray{CubeColor::RED, CubeColor::BLUE});
    SpawnInfo spawn = SpawnInfo::CreateDefault(colors);
    EXPECT_FLOAT_EQ(spawn.blockSpawnFrequency, 2.0f);
    EXPECT_EQ(spawn.spawnLocation, LevelInterface::SpawnLocation::NORMAL);
    EXPECT_FALSE(spawn.increaseFrequency);

    LevelInfo info("Go.");
    info.suckerLayout = Layout::FOUR;
    info.levelType = Type::TimeAttack;
    auto level = info.InitLevel();
    // Compares pointers: the level shares the map of its LevelInfo. That map is not the level's
    // default one, unlike in a plain LevelImpl, where both members start as one object.
    EXPECT_EQ(level->cubeColorToValueMap, info.cubeColorToValueMap);
    EXPECT_NE(level->cubeColorToValueMap, level->defaultColorToValueMap);
    EXPECT_EQ(level->Layout(), Layout::FOUR);
    EXPECT_EQ(level->LevelType(), Type::TimeAttack);
    EXPECT_EQ(*level->StartText(), "Go.");

    // Applied after InitLevel, because it writes the spawn settings into an existing level. The
    // colour list is shared with the level, not copied, as the pointer comparison shows.
    SpawnInfo(colors, 1.5f, LevelInterface::SpawnLocation::CENTER, true).ApplyToLevel(*level);
    EXPECT_EQ(level->ValidSpawnColors(), colors);
    EXPECT_FLOAT_EQ(level->SpawnFrequency(), 1.5f);
    EXPECT_EQ(level->SpawnLoc(), LevelInterface::SpawnLocation::CENTER);
    EXPECT_TRUE(level->IncreaseBlockSpawnFrequencyOverTime());

    WinLoseGenerator gen;
    // Must exist before the calls below, so that it catches the error from the repeated colour.
    engine::LogCapture log;
    EXPECT_TRUE(gen.AddMatchRequired(CubeColor::RED, 5));
    // The second call is refused and changes nothing: the count stays 5, not 9, as the lookup
    // below confirms.
    EXPECT_FALSE(gen.AddMatchRequired(CubeColor::RED, 9));  // one colour named twice
    EXPECT_EQ(log.CountLevel(engine::LogLevel::ERROR), 1u);
    EXPECT_TRUE(gen.AddPoweredUseRequired(CubeColor::BLUE, 1));
    gen.SetTargetScore(300);
    auto c = gen.GetWinConditions();
    EXPECT_EQ(c->numMatches, gen.numMatches);  // shared, not copied
    EXPECT_EQ(c->numMatches->find(CubeColor::RED)->second, 5);
    EXPECT_EQ(c->numPoweredMatches, gen.numPoweredMatches);
    EXPECT_EQ(c->score, 300);
    // The generator was given no time limit, so this and the next expectations are the defaults:
    // 120 seconds, no used-time limit, no blocks and no block generator.
    EXPECT_EQ(c->timeLimitSeconds, 120);
    EXPECT_EQ(c->timeUsedLimit, 0);
    EXPECT_TRUE(c->startingBlocks.empty());
    EXPECT_FALSE(c->GetBlockGenerator());
}

TEST(LevelImpl, ValidateRejectsWhatCannotBePlayed) {
    engine::Engine engine;
    // Conditions with nothing set are enough for a playable level, together with a single spawn
    // colour.
    auto good = LevelWith([](WinLoseConditions&) {});
    good->SetValidSpawnColors(std::make_shared<ColorArray>(ColorArray{CubeColor::BLUE}));
    EXPECT_TRUE(good->Validate());

    LevelImpl none;  // no colours, no conditions
    EXPECT_FALSE(none.Validate());
    auto empty = LevelWith([](WinLoseConditions&) {});
    // The list is present but empty, which must be refused just like a missing one.
    empty->SetValidSpawnColors(std::make_shared<ColorArray>());
    EXPECT_FALSE(empty->Validate());
    auto oneColorBayer = LevelWith([](WinLoseConditions& c) {
        c.SetBlockGenerator(std::make_shared<BlockGenerator>(
            0, 1, ColorArray{CubeColor::BLUE}, BlockGenerationGroup::BlockPattern::PYRAMID_BAYER,
            BlockGenerationGroup::RequiredPattern::ALL));
    });
    // The spawn colours are valid here, so the refusal can come just from the generator, whose
    // Bayer pattern has a single colour to work with.
    oneColorBayer->SetValidSpawnColors(std::make_shared<ColorArray>(ColorArray{CubeColor::BLUE}));
    EXPECT_FALSE(oneColorBayer->Validate());
}

}  // namespace

// Walks the blocks in order and gives each cell to the first one that names it. Later blocks on
// the same cell are counted as left out, even when they are required and the first is not.
TEST(StartingLayout, OneBlockTakesEachCellAndLaterOnesAreLeftOut) {
    auto block = [](int32_t x, int32_t y, bool required = false) {
        StartingBlock b;
        b.x = x;
        b.y = y;
        b.requiredForLevelWin = required;
        return b;
    };
    // In the last row, the two blocks at (-1, 0) collide while the one at (0, -1) has a place of
    // its own, so positions outside the grid must not fold into one cell.
    const struct {
        const char* what;
        std::vector<StartingBlock> blocks;
        std::vector<size_t> inPlay;  // indices into `blocks`
        size_t leftOut;
        size_t required;
    } cases[] = {
        {"none", {}, {}, 0, 0},
        {"each on a cell of its own",
         {block(0, 0), block(1, 0), block(0, 1, true)},
         {0, 1, 2},
         0,
         1},
        {"a later block on a taken cell",
         {block(3, 4), block(3, 4, true), block(4, 3)},
         {0, 2},
         1,
         0},
        {"the first keeps its cell and its flag", {block(3, 4, true), block(3, 4)}, {0}, 1, 1},
        {"x and y are not mixed up", {block(1, 2), block(2, 1)}, {0, 1}, 0, 0},
        {"cells outside the grid count apart",
         {block(-1, 0), block(0, -1), block(-1, 0)},
         {0, 1},
         1,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The layout holds pointers into c.blocks, so that vector must outlive it and not be
        // resized meanwhile.
        const StartingLayout layout = StartingLayout::Of(c.blocks);
        // Fatal, because the loop below indexes the layout by the expected count.
        ASSERT_EQ(layout.inPlay.size(), c.inPlay.size());
        for (size_t i = 0; i < c.inPlay.size(); ++i) {
            EXPECT_EQ(layout.inPlay[i], &c.blocks[c.inPlay[i]]);
        }
        EXPECT_EQ(layout.leftOut, c.leftOut);
        // Counts required blocks that got a cell. In the second collision row the required block
        // is the one left out, so the count is 0.
        EXPECT_EQ(layout.RequiredInPlay(), c.required);
    }
    // A crowd of 2,000 in the twenty rows fills every cell once.
    std::vector<StartingBlock> crowd;
    for (int i = 0; i < 2000; ++i) {
        // Blocks 0 to 179 visit all 9 x 20 cells once, and block 180 is back at (0, 0). Required
        // starts at 180, so every required block lands on a taken cell, which gives 2000 - 180 =
        // 1820 left out and none required in play.
        crowd.push_back(block(i % 9, (i / 9) % 20, i >= 180));
    }
    const StartingLayout layout = StartingLayout::Of(crowd);
    EXPECT_EQ(layout.inPlay.size(), 180u);
    EXPECT_EQ(layout.leftOut, 1820u);
    EXPECT_EQ(layout.RequiredInPlay(), 0u);
}
