// Whole levels of the catalogue played headless with no input: every story level and every
// special-mode level builds and runs 30 s of play without an error, and level 81 ends as its
// rules predict.

#include "game/catalogue/LevelFactory.h"
#include "game/catalogue/LevelGroup.h"
#include "tests/support/GameFixture.h"

namespace pigmora::test {
namespace {

// What is left of a run for the checks.
struct RunResult {
    size_t errors = 0;
    std::string firstError;
    std::vector<std::string> endEvents;
};

class CatalogueRun : public RulesTest {
  protected:
    RunResult Play(std::shared_ptr<LevelImpl> level, double seconds) {
        RunResult r;
        engine::LogCapture log;
        LoadCatalogueLevel(std::move(level));
        if (::testing::Test::HasFatalFailure()) {
            return r;
        }
        Start();
        // Tutorials pause the level until the player touches; nobody does here, so play on as
        // a player who has read them would.
        for (int frame = 0; frame < static_cast<int>(seconds * 60.0); ++frame) {
            if (engine::Time::TimeScale() == 0.0f && !checker->done) {
                engine::Time::SetTimeScale(1.0f);
            }
            Frames(1);
        }
        for (const auto& e : log.Entries()) {
            if (e.level == engine::LogLevel::ERROR) {
                if (r.errors++ == 0) {
                    r.firstError = e.message;
                }
            }
        }
        r.endEvents = EndEvents();
        return r;
    }
};

class StoryLevelRun : public CatalogueRun, public ::testing::WithParamInterface<int> {};

TEST_P(StoryLevelRun, PlaysThirtySecondsWithoutError) {
    int number = GetParam();
    auto level = LevelFactory::GetLevel(number);
    ASSERT_TRUE(level);
    RunResult r = Play(level, 30.0);
    EXPECT_EQ(r.errors, 0u) << r.firstError;
    EXPECT_LE(r.endEvents.size(), 1u);
    EXPECT_EQ(Globals::curLevelNum, number);
    // The attempt reached the progress record under the level's number.
    ASSERT_TRUE(Globals::GameState()->levelStats.contains(number) || !r.endEvents.empty());
    // A level that ended shows its result screen, which pauses the game.
    if (r.endEvents.empty()) {
        EXPECT_GE(checker->countup, 29.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, StoryLevelRun, ::testing::Range(0, 82));

struct ModeCase {
    size_t group;
    size_t index;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << "group " << c.group << " level " << c.index;
}

class SpecialModeRun : public CatalogueRun, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SpecialModeRun, PlaysThirtySecondsWithoutError) {
    auto groups = LevelFactory::GetSpecialModeLevels();
    auto level = groups.at(GetParam().group)->GetLevels().at(GetParam().index);
    RunResult r = Play(level, 30.0);
    EXPECT_EQ(r.errors, 0u) << r.firstError;
    // None of them can end within 30 s untouched: the stack stays low, Time Attack has 120 s,
    // Time Challenge needs 500 points.
    EXPECT_TRUE(r.endEvents.empty());
    EXPECT_TRUE(Globals::GameState()->nonStoryLevelStats.contains(level->GetLevelStringId()));
}

std::vector<ModeCase> ModeCases() {
    std::vector<ModeCase> out;
    for (size_t g = 0; g < 3; ++g) {
        for (size_t i = 0; i < 6; ++i) {
            out.push_back({g, i});
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SpecialModeRun, ::testing::ValuesIn(ModeCases()), [](const auto& info) {
        auto groups = LevelFactory::GetSpecialModeLevels();
        return groups[info.param.group]->GetLevels()[info.param.index]->GetLevelStringId();
    });

// Level 81, "Clear the level to win.", played with no input from "LevelStart" on. Worked out by
// hand from the rules:
//
//   row 1   P P Y Y R O O G .        Starting blocks never start a match search until they
//   row 0   P Y R R O G G B B        move, so the purple L at the left stays put at first.
//
// Blue blocks spawn in column 8 every 2 s of play (the first after 2 s), hang 1.5 s, then fall.
//  1. Blue #1 lands on (8,0) at about 5.1 s: B(8,1) B(8,0) B(7,0) match, (1+1+1)^2 = 9.
//  2. G(7,1) falls to (7,0): G G G in row 0, (2+2+2)^2 = 36.
//  3. O(5,1) and O(6,1) fall beside O(4,0): 36.
//  4. R(4,1) falls beside R(3,0) R(2,0): 9.
//  5. Y(2,1) and Y(3,1) fall beside Y(1,0): 9.
//  6. P(1,1) falls to (1,0): P(1,0) P(0,0) P(0,1), 36. Score 135 at about 7.6 s.
// The field is not clear: blue #2 (spawned at 4 s) landed in column 8 at about 7.1 s. Blue #3
// lands on it at about 9.1 s and blue #4 at about 11.0 s: B B B in column 8, 9 points. When
// they report themselves cleared the only other block is blue #5, still hanging (it falls from
// 11.5 s): the field holds no landed block, so the level is won at about 11 s with 144 points.
// Stars: the level's own star conditions are 30 s and 10 s, so 2 stars.
TEST_F(CatalogueRun, Level81EndsAsItsRulesPredict) {
    RunResult r = Play(LevelFactory::GetLevel(81), 20.0);
    EXPECT_EQ(r.errors, 0u) << r.firstError;
    ASSERT_EQ(r.endEvents, std::vector<std::string>{"StoryLevelWon"});
    nlohmann::json record = UiEvents("StoryLevelWon")[0];
    EXPECT_EQ(record["levelNum"], 81);
    EXPECT_EQ(record["highScore"], 144);
    EXPECT_EQ(record["stars"], 2);
    EXPECT_GT(record["timeUsed"].get<double>(), 10.0);
    EXPECT_LT(record["timeUsed"].get<double>(), 12.0);
    EXPECT_NEAR(record["timeRemaining"].get<double>() + record["timeUsed"].get<double>(), 120.0,
                0.01);
    // The scores of the seven matches up to the win, in order (play goes on after it: no result
    // screen stops the time here).
    std::vector<int> points = BusValues("OnIncrementalPoints");
    ASSERT_GE(points.size(), 7u);
    points.resize(7);
    EXPECT_EQ(points, (std::vector<int>{9, 36, 36, 9, 9, 36, 9}));
    // A new game's story is at level 0, so winning level 81 stores the result without opening
    // the next level; the attempt was counted at "LevelStart".
    const GameState* progress = Globals::GameState();
    EXPECT_EQ(progress->storyLevel, 0);
    ASSERT_TRUE(progress->levelStats.contains(81));
    const GameState::LevelStats& stored = progress->levelStats.find(81)->second;
    EXPECT_EQ(stored.stars, 2);
    EXPECT_EQ(stored.highScore, 144);
    EXPECT_EQ(stored.numAttempts, 1);
    EXPECT_EQ(Globals::lastLevelStats.highScore, 144);
}

}  // namespace
}  // namespace pigmora::test
