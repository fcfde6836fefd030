// The rules of a running level: the requirement checks, the stars, every way to win and lose,
// the clocks, the level power-up at "LevelStart", and what reaches the progress store.

#include "game/catalogue/LevelFactory.h"
#include "game/catalogue/LevelGroup.h"
#include "game/core/PowerUps.h"
#include "game/gameplay/CubeSpawner.h"
#include "game/gameplay/SoundSource.h"
#include "game/progress/SaveState.h"
#include "tests/support/GameFixture.h"

namespace pigmora::test {
namespace {

using WinState = WinLoseChecker::WinState;

// The running state a case sets before the check.
struct State {
    // Everything starts at zero or empty, so a case names only the values it is about and the
    // checker sees no progress in the rest.
    int score = 0;
    std::vector<std::pair<CubeColor, int>> cleared = {};
    std::vector<std::pair<CubeColor, int>> clearedPowered = {};
    // How many required blocks count as already cleared; Apply turns the number into that many
    // records.
    int requiredCleared = 0;
    float countup = 0;
};

// One row of the requirement table: a goal, a running state and the verdict expected when the
// first is checked against the second.
struct CheckCase {
    // Ends up in the test's name, so it must be unique and hold only letters, digits or
    // underscores. The test body also searches it for "RequiredBlocks" and "TakenCell" to choose
    // the blocks in the field, so renaming a case can change its setup.
    const char* name;
    std::string requirements;  // members of the requirements record
    State state;
    // Whether the time limit takes part in the verdict. With a limit of 60, a played time of 61
    // still wins when this is false, while 60.01 gives Nothing when it is true.
    bool checkTimeUsed;
    WinState expected;
    bool landedBlock = false;  // a landed block stands in the field
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CheckCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.name;
}

// Writes straight into the checker's state instead of raising game events, so the caller still has
// to ask for a verdict. Only the colours listed are overwritten; other counts keep what the
// checker already had.
void Apply(WinLoseChecker& checker, const State& s) {
    checker.currentState.score = s.score;
    for (auto [color, n] : s.cleared) {
        (*checker.currentState.numMatches)[color] = n;
    }
    for (auto [color, n] : s.clearedPowered) {
        (*checker.currentState.numPoweredMatches)[color] = n;
    }
    // The checker keeps a record for each required block that was cleared. These carry only the
    // flag, so what such a case tests is their number against the number of blocks the goal
    // requires.
    for (int i = 0; i < s.requiredCleared; ++i) {
        StartingBlock record;
        record.requiredForLevelWin = true;
        checker.currentState.startingBlocks.push_back(record);
    }
    checker.countup = s.countup;
}

const std::vector<CheckCase>& CheckCases() {
    using C = CubeColor;
    // Built on the first call and kept until the program ends, which keeps the returned reference
    // valid.
    static const std::vector<CheckCase> cases = {
        {"ExactTargetScoreWins", R"("score": 100)", {.score = 100}, false, WinState::Win},
        {"OnePointShortIsNothing", R"("score": 100)", {.score = 99}, false, WinState::Nothing},
        {"ClearedCountMet",
         R"("numMatches": {"BLUE": 5, "RED": 2})",
         {.cleared = {{C::BLUE, 5}, {C::RED, 3}}},
         false,
         WinState::Win},
        {"ClearedCountShort",
         R"("numMatches": {"BLUE": 5, "RED": 2})",
         {.cleared = {{C::BLUE, 4}, {C::RED, 3}}},
         false,
         WinState::Nothing},
        {"ClearedColourMissing",
         R"("numMatches": {"BLUE": 5, "RED": 2})",
         {.cleared = {{C::BLUE, 9}}},
         false,
         WinState::Nothing},
        {"PoweredCountMet",
         R"("numPoweredMatches": {"RED": 2})",
         {.cleared = {{C::RED, 2}}, .clearedPowered = {{C::RED, 2}}},
         false,
         WinState::Win},
        {"PlainClearsDoNotCountAsPowered",
         R"("numPoweredMatches": {"RED": 2})",
         {.cleared = {{C::RED, 5}}, .clearedPowered = {{C::RED, 1}}},
         false,
         WinState::Nothing},
        // The lose entries come first: the clearing that completes the goal also loses.
        {"LoseEntryBeatsACompleteGoal",
         R"("score": 10, "numMatchesToLose": {"GREY": 3})",
         {.score = 50, .cleared = {{C::GREY, 3}}},
         false,
         WinState::Lose},
        {"LoseEntryNotYetReached",
         R"("score": 10, "numMatchesToLose": {"GREY": 3})",
         {.score = 50, .cleared = {{C::GREY, 2}}},
         false,
         WinState::Win},
        {"LoseEntryWithTheScoreShort",
         R"("score": 10, "numMatchesToLose": {"GREY": 3})",
         {.score = 5, .cleared = {{C::GREY, 4}}},
         false,
         WinState::Lose},
        {"TwoOfThreeRequiredBlocks",
         "",
         {.score = 500, .requiredCleared = 2},
         false,
         WinState::Nothing},
        {"AllThreeRequiredBlocks", "", {.requiredCleared = 3}, false, WinState::Win},
        // The third is listed on the second's cell: left out of the field, never to be cleared.
        {"TwoRequiredAndOneOnATakenCell", "", {.requiredCleared = 2}, false, WinState::Win},
        {"TimeUsedLimitIgnoredForTheWin",
         R"("timeUsedLimit": 60)",
         {.countup = 61},
         false,
         WinState::Win},
        {"TimeUsedLimitExactlyReached",
         R"("timeUsedLimit": 60)",
         {.countup = 60},
         true,
         WinState::Win},
        {"TimeUsedLimitPassed",
         R"("timeUsedLimit": 60)",
         {.countup = 60.01f},
         true,
         WinState::Nothing},
        {"ClearLevelWithALandedBlock", R"("clearLevel": true)", {}, false, WinState::Nothing, true},
        {"ClearLevelOnAnEmptyField", R"("clearLevel": true)", {}, false, WinState::Win},
    };
    return cases;
}

// RulesTest brings the level, the checker and the loading helpers; WithParamInterface brings
// GetParam. TEST_P needs both in one class.
class RequirementChecks : public RulesTest, public ::testing::WithParamInterface<CheckCase> {};

// Uses two levels: one is loaded to get a live checker and a field, the other is only parsed to
// obtain the requirements under test. The verdict is then asked for directly, without any score or
// clearing event.
TEST_P(RequirementChecks, AgainstTheRunningState) {
    const CheckCase& c = GetParam();
    std::vector<Cell> cells;
    // "TwoOfThreeRequiredBlocks" and "AllThreeRequiredBlocks" match here and get three required
    // blocks on separate cells, so two cleared records fall short and three are enough.
    if (std::string(c.name).find("RequiredBlocks") != std::string::npos) {
        cells = {{0, 0, "BLUE", true}, {2, 0, "RED", true}, {4, 0, "YELLOW", true}};
    } else if (std::string(c.name).find("TakenCell") != std::string::npos) {
        cells = {{0, 0, "BLUE", true}, {2, 0, "RED", true}, {2, 0, "YELLOW", true}};
    } else if (c.landedBlock) {
        cells = {{0, 0, "BLUE"}};
    }
    // The level's own requirements are out of reach; the case's record is checked directly.
    LoadRules(RulesLevel(cells, R"("score": 1000000, )"));
    // The case's text becomes the body of winLoseConditions, so "ExactTargetScoreWins" parses with
    // a score goal of 100 and nothing else.
    auto requirements = LevelJson::Parse(
        R"({"validSpawnColors": ["BLUE"], "winLoseConditions": {)" + c.requirements + "}}");
    // Has to stop the test here, because the next statement dereferences the parse result.
    ASSERT_TRUE(requirements) << requirements.GetError().message;
    // The first star unwraps the parsed level, the outer one its conditions. The result is copied,
    // so the blocks added below change this record and not the parsed level.
    WinLoseConditions record = *(*requirements)->WinLoseConditions();
    // The parsed text lists no blocks, so the ones given to the loaded level are repeated here to
    // make record and field agree. That includes the two entries sharing cell 2,0 in the
    // "TakenCell" case.
    for (const Cell& cell : cells) {
        StartingBlock block;
        block.x = cell.x;
        block.y = cell.y;
        block.requiredForLevelWin = cell.required;
        record.startingBlocks.push_back(block);
    }
    // No frame runs between setting the state and checking it, so the clock cannot move: a played
    // time of exactly 60 is still 60 when it meets the limit.
    Apply(*checker, c.state);
    EXPECT_EQ(checker->CheckStateAgainstRequirements(record, c.checkTimeUsed), c.expected);
}

// The lambda names each test after its case, giving
// "Rules/RequirementChecks.AgainstTheRunningState/ExactTargetScoreWins" instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Rules, RequirementChecks, ::testing::ValuesIn(CheckCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// One row of the star table: how a level was won and how many stars that win must earn.
struct StarCase {
    const char* name;
    // Spliced into the level's JSON ahead of other members, which is why each non-empty text ends
    // with a comma.
    std::string starConditions;  // level members, or empty for the default stars
    // Seconds of play, written to the checker's countup before the win.
    float played;
    int stars;
    std::vector<std::pair<CubeColor, int>> cleared = {};
};

void PrintTo(const StarCase& c, std::ostream* out) {
    *out << c.name;
}

// Limits are inclusive: 60 s still earns three stars and 90 s still earns two. In
// "ThirdOnlyAfterSecond" 20 s misses the 10 s limit of the second star, so meeting the 90 s limit
// of the third does not help and one star remains. "StarScoreTarget" stays at one because the win
// comes with 200 points and the star asks for 300.
const std::vector<StarCase>& StarCases() {
    static const std::vector<StarCase> cases = {
        // Default stars: 3 within 60 s of play, 2 within 90 s, else 1.
        {"Default59", "", 59, 3},
        {"Default60", "", 60, 3},
        {"Default75", "", 75, 2},
        {"Default90", "", 90, 2},
        {"Default95", "", 95, 1},
        // Level 0's stars: 30 s and 10 s.
        {"Own9", R"("twoStarConditions": {"timeUsedLimit": 30},
                   "threeStarConditions": {"timeUsedLimit": 10}, )",
         9, 3},
        {"Own25", R"("twoStarConditions": {"timeUsedLimit": 30},
                    "threeStarConditions": {"timeUsedLimit": 10}, )",
         25, 2},
        {"Own31", R"("twoStarConditions": {"timeUsedLimit": 30},
                    "threeStarConditions": {"timeUsedLimit": 10}, )",
         31, 1},
        // The third star is only looked at when the second is earned.
        {"ThirdOnlyAfterSecond", R"("twoStarConditions": {"timeUsedLimit": 10},
                                   "threeStarConditions": {"timeUsedLimit": 90}, )",
         20, 1},
        // A met lose entry denies the star.
        {"LoseEntryDeniesTheStar",
         R"("twoStarConditions": {"timeUsedLimit": 90,
                                     "numMatchesToLose": {"GREY": 1}}, )",
         20,
         1,
         {{CubeColor::GREY, 1}}},
        {"StarScoreTarget", R"("twoStarConditions": {"timeUsedLimit": 90, "score": 300}, )", 20, 1},
    };
    return cases;
}

class Stars : public RulesTest, public ::testing::WithParamInterface<StarCase> {};

TEST_P(Stars, OfAWin) {
    const StarCase& c = GetParam();
    LoadRules(RulesLevel({}, R"("score": 200, "timeLimitSeconds": 120, )", c.starConditions));
    Apply(*checker, {.cleared = c.cleared, .countup = c.played});
    // Exactly the level's target, so the win is decided inside this call. With no frame in
    // between, the stars are judged on the very time the case set.
    checker->CheckScore(200);
    ASSERT_TRUE(checker->done);
    EXPECT_EQ(Globals::lastLevelStats.stars, c.stars);
    // Checked with ASSERT because the next line indexes the first event.
    ASSERT_EQ(UiEvents(WinLoseChecker::STORY_WON_EVENT).size(), 1u);
    EXPECT_EQ(UiEvents(WinLoseChecker::STORY_WON_EVENT)[0]["stars"], c.stars);
}

INSTANTIATE_TEST_SUITE_P(Rules, Stars, ::testing::ValuesIn(StarCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- ways to win ----

TEST_F(RulesTest, WinningTheNewestOpenStoryLevelOpensTheNext) {
    LoadRules(RulesLevel({}, R"("score": 9, "timeLimitSeconds": 120, )", R"("LevelId": 4, )"));
    Globals::curLevelNum = 4;
    // The level being played equals the newest open one, which is the condition for opening the
    // next: 4 becomes 5 below.
    Globals::GameState()->storyLevel = 4;
    Start();
    // Two of the 120 seconds are played, which gives the 2 used and 118 remaining checked below
    // and, being under 60, the three default stars.
    Seconds(2.0);
    controller->AddPlayerScore(9);

    ASSERT_EQ(EndEvents(), std::vector<std::string>{"StoryLevelWon"});
    nlohmann::json record = UiEvents("StoryLevelWon")[0];
    EXPECT_EQ(record["levelType"], "Story");
    EXPECT_EQ(record["levelNum"], 4);
    EXPECT_EQ(record["stars"], 3);
    EXPECT_EQ(record["highScore"], 9);
    EXPECT_NEAR(record["timeUsed"].get<double>(), 2.0, 0.05);
    EXPECT_NEAR(record["timeRemaining"].get<double>(), 118.0, 0.05);
    EXPECT_EQ(record["suckerLayout"], "SIX");
    // The event's record says 0 attempts while the store holds 1: the attempt was stored at the
    // start and the win adds none.
    EXPECT_EQ(record["numAttempts"], 0);

    const GameState* progress = Globals::GameState();
    EXPECT_EQ(progress->storyLevel, 5);
    // Guards the find below, whose result is dereferenced without a check.
    ASSERT_TRUE(progress->levelStats.contains(4));
    const GameState::LevelStats& stored = progress->levelStats.find(4)->second;
    EXPECT_EQ(stored.stars, 3);
    EXPECT_EQ(stored.highScore, 9);
    EXPECT_EQ(stored.numAttempts, 1);  // counted at "LevelStart"
    EXPECT_EQ(Globals::lastLevelStats.stars, 3);
    auto* sound = controller->Owner()->GetComponent<SoundSource>();
    EXPECT_EQ(sound->lastPlayed, "winSound");
}

TEST_F(RulesTest, WinningAnEarlierStoryLevelOnlyImprovesItsBest) {
    LoadRules(RulesLevel({}, R"("score": 9, "timeLimitSeconds": 120, )", R"("LevelId": 2, )"));
    Globals::curLevelNum = 2;
    // Level 2 lies well behind the newest open level, so the win must leave this at 6 and touch
    // only the record of level 2.
    Globals::GameState()->storyLevel = 6;
    Start();
    checker->countup = 100;  // one star
    // Goes past the target of 9 in one step; the stored best is the full 16, not the target.
    controller->AddPlayerScore(16);
    EXPECT_EQ(EndEvents(), std::vector<std::string>{"StoryLevelWon"});
    EXPECT_EQ(Globals::GameState()->storyLevel, 6);
    ASSERT_TRUE(Globals::GameState()->levelStats.contains(2));
    EXPECT_EQ(Globals::GameState()->levelStats.find(2)->second.stars, 1);
    EXPECT_EQ(Globals::GameState()->levelStats.find(2)->second.highScore, 16);
}

TEST_F(RulesTest, ClearingTheRequiredBlocksWins) {
    // Three touching blue blocks, two of them required, and a required red one out of their reach.
    // There is no score goal, so only the required blocks can decide the win.
    LoadRules(RulesLevel(
        {{0, 0, "BLUE", true}, {1, 0, "BLUE", true}, {2, 0, "BLUE"}, {5, 0, "RED", true}},
        R"("timeLimitSeconds": 120, )"));
    Start();
    // Read before the match, because the block is cleared by the time its record is compared.
    engine::Guid firstGuid = BlockAt(0, 0)->Guid();
    // Letting one block start a chain is enough to clear all three blues, as the count of 3 at the
    // end shows.
    BlockAt(0, 0)->SetCanStartMatchChain(true);
    Frames(3);                         // the blue match is cleared, then reported a frame later
    EXPECT_TRUE(EndEvents().empty());  // one required block left
    // Three blocks were cleared but only the two required ones are recorded; the plain blue at 2,0
    // shows up in the colour count alone.
    ASSERT_EQ(checker->currentState.startingBlocks.size(), 2u);
    const StartingBlock& record = checker->currentState.startingBlocks[0];
    EXPECT_EQ(record.guid, firstGuid);
    EXPECT_EQ(record.color, CubeColor::BLUE);
    EXPECT_TRUE(record.requiredForLevelWin);
    EXPECT_EQ(record.x, 0);
    EXPECT_EQ(record.y, 0);
    CubeScript* last = BlockAt(5, 0);
    // Also taken before the clearing, so nothing has to be read from the block afterwards.
    engine::Guid lastGuid = last->Guid();
    last->SetUsedAndCountCleared();  // as an effect would clear it
    Frames(2);
    EXPECT_EQ(EndEvents(), std::vector<std::string>{"StoryLevelWon"});
    EXPECT_EQ(checker->currentState.startingBlocks.back().guid, lastGuid);
    EXPECT_EQ((*checker->currentState.numMatches)[CubeColor::BLUE], 3);
    EXPECT_EQ((*checker->currentState.numMatches)[CubeColor::RED], 1);
}

TEST_F(RulesTest, TimeChallengeIsWonAt500Points) {
    // The levels are picked by position, so reordering the catalogue would select another one; the
    // type check on the next line stops the test if the mode is no longer the right one.
    LoadCatalogueLevel(LevelFactory::GetSpecialModeLevels()[2]->GetLevels()[3]);  // THREE_L
    ASSERT_EQ(Globals::currentLevel->LevelType(), LevelInterface::Type::TimeChallenge);
    Start();
    Seconds(1.0);
    // One point short of 500, so the single point added afterwards is what decides the win.
    controller->AddPlayerScore(499);
    EXPECT_TRUE(EndEvents().empty());
    controller->AddPlayerScore(1);
    ASSERT_EQ(EndEvents(), std::vector<std::string>{"LeaderboardWon"});
    nlohmann::json record = UiEvents("LeaderboardWon")[0];
    EXPECT_EQ(record["levelType"], "TimeChallenge");
    EXPECT_EQ(record["suckerLayout"], "THREE_L");
    EXPECT_EQ(record["stars"], 3);
    const auto& stats = Globals::GameState()->nonStoryLevelStats;
    // Levels outside the story are stored under the type name followed directly by the layout
    // name, here "TimeChallenge" and "THREE_L".
    ASSERT_TRUE(stats.contains("TimeChallengeTHREE_L"));
    EXPECT_EQ(stats.find("TimeChallengeTHREE_L")->second.highScore, 500);
    EXPECT_EQ(stats.find("TimeChallengeTHREE_L")->second.numAttempts, 1);
}

// ---- ways to lose ----

TEST_F(RulesTest, RunningOutOfTimeLosesOnceTimeRuns) {
    LoadRules(RulesLevel({}, R"("score": 1000, "timeLimitSeconds": 2, )"));
    Start();
    Seconds(1.5);
    EXPECT_TRUE(EndEvents().empty());
    // Paused with the time gone: nothing until play resumes.
    engine::Time::SetTimeScale(0.0f);
    // Pushes the countdown below zero by hand while time is stopped. Thirty frames must pass
    // without a loss, and the first frame with time running again must report it.
    checker->countdown = -0.1f;
    Frames(30);
    EXPECT_TRUE(EndEvents().empty());
    engine::Time::SetTimeScale(1.0f);
    Frames(1);
    ASSERT_EQ(EndEvents(), std::vector<std::string>{"StoryLevelLost"});
    nlohmann::json record = UiEvents("StoryLevelLost")[0];
    EXPECT_EQ(record["stars"], 0);
    EXPECT_LE(record["timeRemaining"].get<double>(), 0.0);  // "You ran out of time"
    EXPECT_EQ(controller->Owner()->GetComponent<SoundSource>()->lastPlayed, "loseSound");
    // A lost story level keeps only its attempt.
    const GameState::LevelStats& stored = Globals::GameState()->levelStats.find(0)->second;
    // The lost run writes no stars, yet the attempt counted at the start stays at 1.
    EXPECT_EQ(stored.stars, 0);
    EXPECT_EQ(stored.numAttempts, 1);
    EXPECT_EQ(Globals::lastLevelStats.stars, 0);
}

TEST_F(RulesTest, TheTimeLimitRunsOutByItself) {
    LoadRules(RulesLevel({}, R"("score": 1000, "timeLimitSeconds": 2, )"));
    Start();
    // Nothing writes to the countdown here, so the loss comes from the clock alone: 2.1 seconds of
    // play against a limit of 2.
    Seconds(2.1);
    EXPECT_EQ(EndEvents(), std::vector<std::string>{"StoryLevelLost"});
}

TEST_F(RulesTest, StackingTooHighLoses) {
    LoadRules(RulesLevel({}, R"("score": 1000, "timeLimitSeconds": 120, )"));
    Start();
    Seconds(1.0);
    MyEventSystem::TriggerLoseHeight();
    MyEventSystem::TriggerLoseHeight();  // every originator above the line raises it again
    // Both triggers arrive with no frame between them, so the first must already close the level
    // for a single loss to be listed.
    ASSERT_EQ(EndEvents(), std::vector<std::string>{"StoryLevelLost"});
    // Time left above zero sets this loss apart from running out of time, where the value is zero
    // or less.
    EXPECT_GT(UiEvents("StoryLevelLost")[0]["timeRemaining"].get<double>(), 0.0);
}

TEST_F(RulesTest, ALoseEntryLosesWhenItsColourIsCleared) {
    LoadRules(RulesLevel({{0, 0, "GREY"}, {1, 0, "BLUE"}},
                         R"("numMatches": {"BLUE": 1}, "numMatchesToLose": {"GREY": 1}, )"
                         R"("timeLimitSeconds": 120, )"));
    Start();
    // Grey meets the lose entry and blue meets the goal, both before the next frame. Only the loss
    // may be reported.
    BlockAt(0, 0)->SetUsedAndCountCleared();
    BlockAt(1, 0)->SetUsedAndCountCleared();
    Frames(2);
    EXPECT_EQ(EndEvents(), std::vector<std::string>{"StoryLevelLost"});
}

TEST_F(RulesTest, SurvivorNeverReachesItsTargetAndEndsOnTheLeaderboard) {
    LoadCatalogueLevel(LevelFactory::GetSpecialModeLevels()[0]->GetLevels()[2]);  // FOUR
    ASSERT_EQ(Globals::currentLevel->LevelType(), LevelInterface::Type::Survivor);
    Start();
    Seconds(1.0);
    // One below the largest signed 32-bit value, so the score is as high as it can get short of
    // that limit without overflowing.
    controller->AddPlayerScore(2147483646);
    EXPECT_TRUE(EndEvents().empty());
    MyEventSystem::TriggerLoseHeight();
    // In this mode stacking too high is the normal end of a run, so it is reported as a
    // leaderboard result with 0 stars instead of a loss.
    ASSERT_EQ(EndEvents(), std::vector<std::string>{"LeaderboardWon"});
    EXPECT_EQ(UiEvents("LeaderboardWon")[0]["stars"], 0);
    ASSERT_TRUE(Globals::GameState()->nonStoryLevelStats.contains("SurvivorFOUR"));
    const auto& stored = Globals::GameState()->nonStoryLevelStats.find("SurvivorFOUR")->second;
    EXPECT_EQ(stored.highScore, 2147483646);
    // The run's time reaches the result screen; the stored best keeps the attempt record's 0 s
    // (the smaller time wins when results fold in).
    EXPECT_NEAR(Globals::lastLevelStats.timeUsed, 1.0f, 0.05f);
}

TEST_F(RulesTest, TimeAttackEndsWhenItsTimeRunsOut) {
    LoadCatalogueLevel(LevelFactory::GetSpecialModeLevels()[1]->GetLevels()[0]);  // SIX
    ASSERT_EQ(Globals::currentLevel->LevelType(), LevelInterface::Type::TimeAttack);
    Start();
    // Leaves a hundredth of a second, so the two frames below use up the time without playing the
    // whole run.
    checker->countdown = 0.01f;
    Frames(2);
    ASSERT_EQ(EndEvents(), std::vector<std::string>{"LeaderboardWon"});
    EXPECT_TRUE(Globals::GameState()->nonStoryLevelStats.contains("TimeAttackSIX"));
}

// ---- after the end ----

TEST_F(RulesTest, AfterTheEndCountersRunButNothingIsReported) {
    LoadRules(
        RulesLevel({{0, 0, "BLUE"}, {4, 0, "RED"}}, R"("score": 9, "timeLimitSeconds": 120, )"));
    Start();
    controller->AddPlayerScore(9);
    ASSERT_EQ(EndEvents().size(), 1u);
    // Taken after the win, to show later that the clock has moved on from this point.
    float played = checker->countup;
    // The result screen pauses the game; the checker's clocks go on whenever time runs.
    engine::Time::SetTimeScale(1.0f);
    // From here on a clearing, a stack that is too high and a spent countdown each follow the win.
    // The blue count still rises to 1, but the list of end events stays at one and the three stars
    // are not rewritten.
    BlockAt(0, 0)->SetUsedAndCountCleared();
    Frames(2);
    MyEventSystem::TriggerLoseHeight();
    checker->countdown = -5;
    Frames(2);
    EXPECT_EQ(EndEvents().size(), 1u);
    EXPECT_EQ((*checker->currentState.numMatches)[CubeColor::BLUE], 1);
    EXPECT_GT(checker->countup, played);
    EXPECT_EQ(Globals::lastLevelStats.stars, 3);
}

TEST_F(RulesTest, AClearedObjectWithoutABlockIsIgnored) {
    LoadRules(RulesLevel({}, R"("score": 9, "timeLimitSeconds": 120, )"));
    // A bare object with no block component, sent through the same event a cleared block raises.
    // The colour counts must stay without any entry.
    engine::GameObject* other = engine::GameObject::Create("NotABlock");
    MyEventSystem::TriggerUsed(other);
    EXPECT_TRUE(checker->currentState.numMatches->empty());
    EXPECT_TRUE(EndEvents().empty());
}

// ---- the clocks ----

TEST_F(RulesTest, TheClockShowsWholeSecondsTowardsZero) {
    // One clock reading: the limit chooses which clock is shown, and shown is the whole number
    // expected on the display.
    struct Case {
        int limit;
        float countdown, countup;
        int shown;
    };
    // Fractions are cut off, not rounded: 9.99 shows 9 and 118.5 shows 118. At -0.4 the display
    // must read 0, where rounding down would give -1. With a limit of 0 the played time is shown
    // instead, so 42.7 gives 42 and the countdown of -5 is ignored.
    for (Case c : {Case{120, 9.99f, 0, 9}, Case{120, -0.4f, 0, 0}, Case{120, 118.5f, 0, 118},
                   Case{0, -5.0f, 42.7f, 42}}) {
        LoadRules(RulesLevel(
            {}, R"("score": 1000, "timeLimitSeconds": )" + std::to_string(c.limit) + ", "));
        // Paused (as at the start screen): the clocks stand still and time cannot run out.
        checker->countdown = c.countdown;
        checker->countup = c.countup;
        // Drops what loading the level logged, so the single frame below accounts for the one
        // value expected.
        engine::EventLog::ClearCaptured();
        Frames(1);
        EXPECT_EQ(BusValues("OnTimeChange"), std::vector<int>{c.shown}) << c.countdown;
        EXPECT_FLOAT_EQ(checker->countdown, c.countdown);
        EXPECT_TRUE(EndEvents().empty());
        // Each pass loads a level of its own, so the old engine and the event subscriptions are
        // cleared away before the next one.
        engine_.reset();
        MyEventSystem::ClearAll();
    }
}

TEST_F(RulesTest, TheClocksRunFromLevelStartOnScaledTime) {
    LoadRules(RulesLevel({}, R"("score": 1000, "timeLimitSeconds": 120, )"));
    Frames(30);  // the start screen: time stopped
    EXPECT_FLOAT_EQ(checker->countup, 0.0f);
    EXPECT_FLOAT_EQ(checker->countdown, 120.0f);
    Start();
    Seconds(1.0);
    EXPECT_NEAR(checker->countup, 1.0f, 0.02f);
    EXPECT_NEAR(checker->countdown, 119.0f, 0.02f);
}

TEST_F(RulesTest, ALevelStartRightAfterTheSceneLoadsIsHeard) {
    // Builds the engine and scene by hand instead of through LoadRules, so that the start can be
    // raised before any frame has run.
    engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{.waitForWorkers = true});
    auto level = LevelJson::Parse(RulesLevel({}, R"("score": 1000, "timeLimitSeconds": 120, )"));
    ASSERT_TRUE(level);
    Globals::currentLevel = *level;
    // The power-up has to be owned as well as chosen; one that is chosen but not owned has no
    // effect at the start.
    ASSERT_TRUE(Globals::Economy().BuyPowerup("bonustime15", 0, 1));
    Globals::SetPowerUpToUse(PowerUps::ID::BONUS_TIME_15);
    engine::SceneManager::RegisterScene(2, "Level", &PlayField::BuildLevelScene);
    engine_->LoadSceneNow(2);
    Start();  // before the scene's first frame
    Frames(1);
    controller = PlayField::FindController();
    FindChecker();
    // The limit of 120 plus the bonus of 15. The tolerance covers the one frame already played.
    EXPECT_NEAR(checker->countdown, 135.0f, 0.02f);
    EXPECT_EQ(Globals::GameState()->levelStats.find(0)->second.numAttempts, 1);
}

// ---- the level power-up ----

struct PowerUpCase {
    PowerUps::ID id;
    int owned;
    // Seconds expected on top of the 120 second limit.
    float addedTime;
    // Whether "OnLevelPowerUp" must be raised; false for the cases where the player owns none.
    bool raised;
    // The chance expected on the cube spawner afterwards; it stays 0 for the time bonuses.
    int poweredChance;
};

TEST_F(RulesTest, TheChosenPowerUpIsSpentAtLevelStart) {
    using ID = PowerUps::ID;
    // Five cases own the chosen power-up and two do not. The unowned ones must change neither
    // clock nor spawner, though the choice is still cleared and the attempt still counted.
    for (PowerUpCase c : {PowerUpCase{ID::BONUS_TIME_15, 1, 15, true, 0},
                          PowerUpCase{ID::BONUS_TIME_30, 2, 30, true, 0},
                          PowerUpCase{ID::BONUS_TIME_60, 1, 60, true, 0},
                          PowerUpCase{ID::POWERED_25, 1, 0, true, 25},
                          PowerUpCase{ID::POWERED_100, 1, 0, true, 100},
                          PowerUpCase{ID::BONUS_TIME_30, 0, 0, false, 0},
                          PowerUpCase{ID::POWERED_50, 0, 0, false, 0}}) {
        // The economy knows a power-up by this string key, while the event carries its enum name;
        // both are checked below.
        const std::string& key = PowerUps::ID_TO_STRING.find(c.id)->second;
        SCOPED_TRACE(key + " owned " + std::to_string(c.owned));
        // Order matters: the folder is emptied before Load, or the purchases and attempts of the
        // previous case could be read back in.
        Globals::Reset();
        dataFolder_.Clear();  // each case starts a new game, without the last case's saves
        Globals::Load();
        if (c.owned > 0) {
            ASSERT_TRUE(Globals::Economy().BuyPowerup(key, 0, c.owned));
        }
        Globals::SetPowerUpToUse(c.id);
        LoadRules(RulesLevel({}, R"("score": 1000, "timeLimitSeconds": 120, )"));
        // Leaves only the events raised by Start for the search below.
        engine::EventLog::ClearCaptured();
        Start();
        // No frame has run since the start, so the bonus can be compared exactly: 120 plus 15 is
        // 135.
        EXPECT_FLOAT_EQ(checker->countdown, 120.0f + c.addedTime);
        EXPECT_EQ(Globals::PowerUpToUse(), ID::NONE);  // cleared either way
        // One is spent: 2 owned leaves 1. The lower bound of 0 covers the cases that owned none.
        EXPECT_EQ(Globals::Economy().GetPowerUpCount(key), std::max(c.owned - 1, 0));
        std::vector<std::string> raised;
        for (const auto& line : engine::EventLog::Captured()) {
            // The default value lets log lines without a name pass through instead of throwing.
            if (line.value("name", "") == "OnLevelPowerUp") {
                raised.push_back(line["value"].get<std::string>());
            }
        }
        EXPECT_EQ(raised, c.raised ? std::vector<std::string>{PowerUpEnumName(c.id)}
                                   : std::vector<std::string>{});
        EXPECT_EQ(controller->cubeSpawner->poweredChance, c.poweredChance);
        // The attempt is counted either way.
        EXPECT_EQ(Globals::GameState()->levelStats.find(0)->second.numAttempts, 1);
        engine_.reset();
        MyEventSystem::ClearAll();
    }
}

// A level from a file is a designer's try-out: its result is announced (and kept for the result
// screen), but the player's story, level records and gold stay as they were.
TEST_F(RulesTest, ATryOutFromALevelFileIsReportedButNeverStoredNorPaid) {
    for (bool won : {true, false}) {
        SCOPED_TRACE(won ? "won" : "lost");
        // Set before the level loads and starts, so it already holds when an attempt would
        // normally be counted.
        Globals::tryOutLevel = true;  // as --level-file starts it
        LoadRules(RulesLevel({}, R"("score": 10, )"));
        // Remembered and compared at the end, so the test does not depend on how much gold a new
        // game begins with.
        const int gold = Globals::Economy().GetGold();
        Start();
        Frames(1);
        if (won) {
            controller->AddPlayerScore(20);
        } else {
            MyEventSystem::TriggerLoseHeight();
        }
        Frames(2);
        EXPECT_EQ(EndEvents(), std::vector<std::string>{won ? WinLoseChecker::STORY_WON_EVENT
                                                            : WinLoseChecker::STORY_LOST_EVENT});
        // Compares two truth values: a win must have earned at least one star and a loss none.
        EXPECT_EQ(Globals::lastLevelStats.stars > 0, won);
        EXPECT_EQ(Globals::lastLevelGold, 0);
        EXPECT_EQ(Globals::Economy().GetGold(), gold);
        EXPECT_EQ(Globals::GameState()->storyLevel, 0);
        // Not even the attempt is stored, unlike in an ordinary story level, where the start alone
        // creates a record.
        EXPECT_TRUE(Globals::GameState()->levelStats.empty());
    }
}

}  // namespace
}  // namespace pigmora::test
