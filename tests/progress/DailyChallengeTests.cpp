// The daily challenges and the login streak: the day's list by story level and configuration,
// the colours a day may ask for, the streak across calendar days, the login schedule's day,
// progress counted from the event bus with its popups, claims and replacements, and the
// catalogue and reward files a download may bring.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/io/Clock.h"
#include "engine/io/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Random.h"
#include "game/core/BlockFacts.h"
#include "game/core/MyEventSystem.h"
#include "game/progress/ChallengeData.h"
#include "game/progress/DailyChallenge.h"
#include "game/progress/DailyChallengeManager.h"
#include "game/progress/DailyReward.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/progress/RewardData.h"
#include "game/progress/SaveFormat.h"
#include "tests/progress/ServicesFixture.h"

using namespace pigmora;

namespace {

using Difficulty = DailyChallenge::Difficulty;
using State = DailyChallenge::State;
using Mix = DailyChallengeManager::Mix;

// A local calendar day at noon, as the clock gives it (local time is UTC in these tests).
engine::Clock::TimePoint Day(int year, int month, int day) {
    // Whole days are turned into seconds and twelve hours added, so day number 1 gives 86400 +
    // 43200 = 129600 seconds. Noon keeps the moment well away from both ends of the date.
    const int64_t days = engine::civil::DaysFromCivil({year, month, day});
    return engine::Clock::TimePoint(std::chrono::seconds(days * 86400 + 12 * 3600));
}

// Runs each test on a pinned date with popups recorded instead of shown. Most tests set the
// manager's list or its inputs, call Initialize() or send progress, and then look at the list.
// Cases that need a new process go through StopEngine(), Reset() and StartEngine() from the base
// fixture, after which Globals::Load() must run again before Manager() can be used.
class DailyTest : public test::ServicesTest {
  protected:
    void SetUp() override {
        // The base fixture comes first, and the clock is pinned before the progress is loaded, so
        // that nothing done while loading sees the real date.
        test::ServicesTest::SetUp();
        engine::Clock::SetUtcOffset(0);
        SetToday(2026, 3, 10);
        // The handler is static and captures this fixture, so TearDown() has to remove it before
        // the fixture is destroyed.
        DailyChallenge::SetProgressPopupShower(
            [this](const std::shared_ptr<DailyChallenge>& c) { popups.push_back(c.get()); });
        Globals::Load();
    }
    void TearDown() override {
        DailyChallenge::SetProgressPopupShower({});
        // The pinned date and the offset are static as well and would otherwise carry over into
        // the next test.
        engine::Clock::SetSource({});
        engine::Clock::ResetUtcOffset();
        test::ServicesTest::TearDown();
    }
    void SetToday(int year, int month, int day) { engine::Clock::SetFixed(Day(year, month, day)); }
    // Looks the manager up on each call, so it follows a reload. A reference taken from it does
    // not survive a Reset().
    DailyChallengeManager& Manager() { return *Globals::GameState()->dailyChallengeManager; }
    // Valid only once there is a list: an empty optional must not be dereferenced, which is why
    // tests check has_value() before using it on a list that might be missing.
    const DailyChallengeManager::ChallengeList& List() { return *Manager().dailychallenges; }
    // Starts the services with these configuration values active.
    void Configure(const std::string& json) {
        std::filesystem::remove(dataFolder_.File("remoteConfig.json"));  // no earlier fetch
        // Fetching and activating are separate steps, and the game sees the new values from the
        // activation on.
        StartWithConfig(json);
        ServicesManager::ActivateConfig();
    }

    // Kept for counting. The pointers are not followed, so it does not matter if a challenge is
    // gone by the time the count is read.
    std::vector<const DailyChallenge*> popups;
};

TEST(DailyChallengeMix, FollowsTheStoryLevelAgainstTheJumps) {
    // Each jump is the first story level of the next step: 17 still gives three easy challenges,
    // 18 gives two easy and one medium.
    const std::vector<int32_t> jumps = {18, 36, 45, 58, 72, 100};
    struct Case {
        int32_t level, slots;
        Mix mix;
    };
    // A mix lists easy, medium and hard, and its three numbers add up to the slots. With a single
    // slot the difficulty does not rise steadily: it is medium at level 18, easy at 36, hard at 58
    // and medium again at 72. Even slot counts split a mixed step in halves, and five slots give
    // the odd one to one side.
    const Case cases[] = {
        {0, 3, {3, 0, 0}},
        {17, 3, {3, 0, 0}},
        {18, 3, {2, 1, 0}},
        {35, 3, {2, 1, 0}},
        {36, 3, {1, 2, 0}},
        {44, 3, {1, 2, 0}},
        {45, 3, {0, 3, 0}},
        {57, 3, {0, 3, 0}},
        {58, 3, {0, 2, 1}},
        {71, 3, {0, 2, 1}},
        {72, 3, {0, 1, 2}},
        {81, 3, {0, 1, 2}},
        // Beyond the last jump: the step after it, all hard with these jumps.
        {100, 3, {0, 0, 3}},
        {5000, 3, {0, 0, 3}},
        {18, 1, {0, 1, 0}},
        {36, 1, {1, 0, 0}},
        {58, 1, {0, 0, 1}},
        {72, 1, {0, 1, 0}},
        {18, 2, {1, 1, 0}},
        {36, 2, {1, 1, 0}},
        {58, 2, {0, 1, 1}},
        {72, 2, {0, 1, 1}},
        {18, 4, {2, 2, 0}},
        {36, 4, {2, 2, 0}},
        {58, 4, {0, 2, 2}},
        {72, 4, {0, 2, 2}},
        {0, 5, {5, 0, 0}},
        {18, 5, {3, 2, 0}},
        {36, 5, {2, 3, 0}},
        {45, 5, {0, 5, 0}},
        {58, 5, {0, 3, 2}},
        {72, 5, {0, 2, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DailyChallengeManager::DifficultyMix(c.level, c.slots, jumps), c.mix)
            << "story level " << c.level << ", " << c.slots << " slots";
    }
    // Past a seventh jump: a third of the slots of each difficulty.
    const std::vector<int32_t> long_list = {1, 2, 3, 4, 5, 6, 7};
    // Level 50 lies beyond all seven jumps, and six slots divided by three make two of each.
    EXPECT_EQ(DailyChallengeManager::DifficultyMix(50, 6, long_list), (Mix{2, 2, 2}));
}

TEST(DailyChallengeColors, ComeWithTheStoryGroupThatIntroducesThem) {
    using C = CubeColor;
    // The levels sit on the borders where colours arrive: 26 has no grey and 27 has, 71 has no
    // white and 72 has. Vectors are compared, so the order of the colours is checked too.
    const std::map<int32_t, std::vector<C>> cases = {
        {0, {C::BLUE, C::RED, C::YELLOW}},
        {26, {C::BLUE, C::RED, C::YELLOW}},
        {27, {C::BLUE, C::RED, C::YELLOW, C::GREY}},
        {45, {C::BLUE, C::RED, C::YELLOW, C::GREY, C::GREEN, C::PURPLE}},
        {71, {C::BLUE, C::RED, C::YELLOW, C::GREY, C::GREEN, C::PURPLE, C::ORANGE, C::BLACK}},
        {72,
         {C::BLUE, C::RED, C::YELLOW, C::GREY, C::GREEN, C::PURPLE, C::ORANGE, C::BLACK, C::WHITE}},
    };
    for (const auto& [level, colors] : cases) {
        EXPECT_EQ(DailyChallengeManager::GetValidColors(level), colors) << "story level " << level;
    }
}

TEST(LoginSchedule, TodayIsTheStreakAroundTheSchedule) {
    struct Case {
        int32_t streak;
        size_t days;
        std::optional<size_t> index;
    };
    // The index is the remainder of the streak by the length of the schedule: 11 of 10 gives 1, 9
    // of 7 gives 2, and the largest streak, 2147483647, gives 7. A negative streak counts as the
    // first day. A schedule without days has no index at all, since there is nothing to divide by.
    const Case cases[] = {{0, 10, 0},  {9, 10, 9},         {11, 10, 1},
                          {19, 10, 9}, {20, 10, 0},        {9, 7, 2},
                          {-4, 10, 0}, {INT32_MAX, 10, 7}, {3, 0, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(RewardData::DayIndex(c.streak, c.days), c.index)
            << "streak " << c.streak << " of " << c.days;
    }
}

TEST_F(DailyTest, TheDaysListFollowsTheConfiguredSlotsAndFreeChallenges) {
    struct Case {
        int slots, free;
        int32_t storyLevel;
        std::vector<Difficulty> difficulties;
        std::vector<State> states;
    };
    // Challenges are listed from easy to hard and the free ones are taken from the front. Level 40
    // with three slots gives one easy and two medium, of which the first is open. Three free ones
    // with two slots open both and no more.
    const Case cases[] = {
        {3,
         1,
         40,
         {Difficulty::EASY, Difficulty::MEDIUM, Difficulty::MEDIUM},
         {State::IN_PROGRESS, State::LOCKED, State::LOCKED}},
        {4,
         0,
         0,
         {Difficulty::EASY, Difficulty::EASY, Difficulty::EASY, Difficulty::EASY},
         {State::LOCKED, State::LOCKED, State::LOCKED, State::LOCKED}},
        {2,
         3,
         60,
         {Difficulty::MEDIUM, Difficulty::HARD},
         {State::IN_PROGRESS, State::IN_PROGRESS}},
        {5,
         3,
         72,
         {Difficulty::MEDIUM, Difficulty::MEDIUM, Difficulty::HARD, Difficulty::HARD,
          Difficulty::HARD},
         {State::IN_PROGRESS, State::IN_PROGRESS, State::IN_PROGRESS, State::LOCKED,
          State::LOCKED}},
    };
    int day = 1;
    for (const Case& c : cases) {
        // Each case gets a new engine and a new progress in memory, so that configuration values
        // of the case before do not linger.
        StopEngine();
        Reset();
        StartEngine();
        Globals::Load();
        Configure(nlohmann::json{
            {"numberOfChallengeSlots", c.slots},
            {"numberFreeDailyChallenges",
             c.free}}.dump());
        // The level is read when the day is drawn, so it must be set before Initialize().
        Globals::GameState()->storyLevel = c.storyLevel;
        // Moving the date on for each case makes Initialize() treat it as a new day and draw a
        // list, even if an earlier case left a saved one.
        SetToday(2026, 4, day++);
        Manager().Initialize();
        ASSERT_TRUE(Manager().dailychallenges.has_value());
        std::vector<Difficulty> difficulties;
        std::vector<State> states;
        for (const auto& challenge : List()) {
            difficulties.push_back(challenge->difficulty);
            states.push_back(challenge->state);
            EXPECT_EQ(challenge->Progress(), 0);
        }
        EXPECT_EQ(difficulties, c.difficulties) << c.slots << " slots at level " << c.storyLevel;
        EXPECT_EQ(states, c.states) << c.free << " free";
    }
}

// The menu draws the day before this run's configuration is activated; the activation draws
// it again with the configured slots, unless the player has already done something with it.
TEST_F(DailyTest, TheFirstActivationDrawsAnUntouchedDayWithTheConfiguredSlots) {
    // `before` is what the player does between the first drawing and the activation. An expected
    // size of 5 means that the day was drawn again, and 3 that it was left as it was.
    const struct {
        const char* what;
        std::function<void(DailyChallengeManager&)> before;
        size_t slots;
        std::vector<State> states;
    } cases[] = {
        {"untouched",
         [](auto&) {},
         5,
         {State::IN_PROGRESS, State::IN_PROGRESS, State::IN_PROGRESS, State::LOCKED,
          State::LOCKED}},
        {"with progress",
         [](auto& m) {
             // Whatever the first one asks for at story level 0.
             const auto& first = m.dailychallenges->at(0);
             // Which challenge comes first depends on the draw. At level 0 it asks for points or
             // for one of three colours, so sending points and a powered block of each colour
             // moves it in every case.
             first->DoScoreProgress(10);
             for (CubeColor color : {CubeColor::BLUE, CubeColor::RED, CubeColor::YELLOW}) {
                 first->DoMatchProgress(color, true);
             }
         },
         3,
         {State::IN_PROGRESS, State::LOCKED, State::LOCKED}},
        {"with a slot unlocked",
         [](auto& m) { m.dailychallenges->at(2)->state = State::IN_PROGRESS; },
         3,
         {State::IN_PROGRESS, State::LOCKED, State::IN_PROGRESS}},
    };
    for (const auto& c : cases) {
        StopEngine();
        Reset();
        StartEngine();
        // The case before has saved its day in this file. Loading it would bring back a list that
        // is already drawn.
        std::filesystem::remove(dataFolder_.File("gameState.gd"));  // a new player
        Globals::Load();
        Manager().Initialize();  // built-in values: 3 slots, 1 free
        ASSERT_EQ(List().size(), 3u) << c.what;
        // Grey is not among the colours of story level 0, so these blocks move nothing and the day
        // still counts as untouched.
        for (const auto& challenge : List()) {
            // Blocks and points reach every challenge, whatever it asks for.
            challenge->DoMatchProgress(CubeColor::GREY, false);
        }
        c.before(Manager());
        // Taken after the first drawing, which saves too. A second drawing must add exactly one
        // save, and a day that is kept must add none.
        const int32_t saves = Globals::LocalSaveCount();
        Configure(R"({"numberOfChallengeSlots": 5, "numberFreeDailyChallenges": 3})");
        std::vector<State> states;
        for (const auto& challenge : List()) {
            states.push_back(challenge->state);
        }
        EXPECT_EQ(List().size(), c.slots) << c.what;
        EXPECT_EQ(states, c.states) << c.what;
        EXPECT_EQ(Globals::LocalSaveCount() - saves, c.slots == 5 ? 1 : 0) << c.what;
        // Later activations leave the day alone.
        MyEventSystem::TriggerConfigLoaded();
        EXPECT_EQ(List().size(), c.slots) << c.what;
    }
}

TEST_F(DailyTest, ADayAsksOnlyForColoursTheStoryHasShown) {
    struct Case {
        int32_t storyLevel;
        CubeColor never;
    };
    // Both levels are the last before the colour arrives: grey comes at 27 and white at 72.
    for (const Case c : {Case{26, CubeColor::GREY}, Case{71, CubeColor::WHITE}}) {
        Globals::GameState()->storyLevel = c.storyLevel;
        std::set<CubeColor> seen;
        for (int day = 1; day <= 28; ++day) {
            // Each date is a new drawing, which gives 28 samples per level. The second level
            // starts again at the first of the month; a date behind the last login also counts as
            // a new day.
            SetToday(2026, 2, day);
            Manager().Initialize();
            for (const auto& challenge : List()) {
                // Score challenges have no colour and are passed over.
                if (const auto* block = dynamic_cast<const BlockChallenge*>(challenge.get())) {
                    seen.insert(block->color);
                }
            }
        }
        EXPECT_EQ(seen.count(c.never), 0u) << "story level " << c.storyLevel;
        // Without a single block challenge the check above would hold for no reason, so at least
        // one colour must have been seen.
        EXPECT_FALSE(seen.empty());
    }
}

// Each start is a new process with the run's seed: a seeded player who comes back every day
// still finds new picks, and a seed and date always give the same ones.
TEST_F(DailyTest, ADaysPicksFollowTheDateAndRepeatForASeed) {
    // Returns the descriptions of the picks for one seed and date, after a restart. Descriptions
    // are compared because the challenge objects do not outlive the restart.
    auto draw = [&](uint32_t seed, int day, int sharedDrawsBefore) {
        StopEngine();
        Reset();
        // The seed belongs to the engine, so trying another one takes a new engine.
        StartEngine(seed);
        Globals::Load();
        SetToday(2027, 1, day);
        // Whatever else used the shared source first plays no part.
        for (int i = 0; i < sharedDrawsBefore; ++i) {
            engine::Random::NextUInt();
        }
        Manager().Initialize();
        std::vector<std::string> picks;
        for (const auto& challenge : List()) {
            picks.push_back(challenge->GetDescription());
        }
        return picks;
    };
    const std::vector<std::string> first = draw(7, 1, 0);
    // Guards the comparisons that follow, which two empty lists would pass.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(draw(7, 1, 0), first);
    EXPECT_EQ(draw(7, 1, 57), first);
    std::vector<std::string> yesterday = first;
    // Each day is compared with the one before it and not with the whole week, since a small
    // catalogue may well repeat a set of picks later.
    for (int day = 2; day <= 7; ++day) {
        const std::vector<std::string> today = draw(7, day, 0);
        EXPECT_NE(today, yesterday) << "2027-01-0" << day;
        yesterday = today;
    }
    EXPECT_NE(draw(8, 1, 0), first);
}

TEST_F(DailyTest, TheStreakCountsConsecutiveDays) {
    struct Case {
        const char* what;
        std::optional<DateTime> lastLogin;  // none: never
        int32_t streakBefore;
        int32_t streakAfter;
        bool newDay;
    };
    // The pinned 10 March 2026. The other dates are counted from it, so the cases do not depend on
    // when the test runs.
    const DateTime today = DateTimes::Today();
    // Only a last login dated yesterday extends the streak; the same day leaves it alone, and any
    // other date, even one in the future, sets it to 0. A stored -7 counts as 0 before the day is
    // added and gives 1. The largest value stays where it is, because adding one would overflow.
    // The last representable date is included because no day can be added to it.
    const Case cases[] = {
        {"first start", std::nullopt, 0, 0, true},
        {"same day", today, 4, 4, false},
        {"the next day", DateTimes::AddDays(today, -1), 4, 5, true},
        {"a skipped day", DateTimes::AddDays(today, -2), 4, 0, true},
        {"a clock set back", DateTimes::AddDays(today, 3), 4, 0, true},
        {"a negative stored streak", DateTimes::AddDays(today, -1), -7, 1, true},
        {"a streak at its limit", DateTimes::AddDays(today, -1), INT32_MAX, INT32_MAX, true},
        {"the last day there is",
         DateTime::FromTicks(DateTime::MAX_TICKS, engine::nrbf::DateTimeKind::LOCAL), 4, 0, true},
    };
    for (const Case& c : cases) {
        DailyChallengeManager& m = Manager();
        // The smallest date stands for a player who has never logged in.
        m.lastLogin = c.lastLogin.value_or(DateTimes::MinValue());
        m.loginStreak = c.streakBefore;
        // Starts as accepted, so that a new day can be seen to clear it and the same day to keep
        // it.
        m.SetAcceptedDailyReward(true);
        m.dailychallenges.reset();
        if (!c.newDay) {
            // An empty list that is present differs from no list: it counts as drawn. It staying
            // empty shows that the same day is not drawn a second time.
            m.dailychallenges.emplace();  // today's list is already there
        }
        const int32_t saves = Globals::LocalSaveCount();
        m.Initialize();
        EXPECT_EQ(m.loginStreak, c.streakAfter) << c.what;
        EXPECT_EQ(m.AcceptedDailyReward(), !c.newDay) << c.what;
        EXPECT_TRUE(DateTimes::SameDay(m.lastLogin, today)) << c.what;
        // A new day is saved at once, so that quitting right afterwards cannot count the same
        // login twice. Without a new day nothing is written.
        EXPECT_EQ(Globals::LocalSaveCount() - saves, c.newDay ? 1 : 0) << c.what;
        EXPECT_EQ(m.dailychallenges->size(), c.newDay ? 3u : 0u) << c.what;
    }
}

// A save is untrusted: its day's list keeps what can be played and claimed, and says what it
// left out.
TEST_F(DailyTest, ASavedDaysListKeepsOnlyWhatCanBePlayed) {
    auto gold = [](int32_t n) { return std::make_shared<GoldReward>(n); };
    // Builds an easy block challenge whose colour, target and reward can each be made invalid on
    // its own.
    auto blocks = [&](CubeColor color, int32_t number, std::shared_ptr<DailyReward> reward) {
        return std::make_shared<BlockChallenge>(Difficulty::EASY, color, false, number, reward);
    };
    auto blue = blocks(CubeColor::BLUE, 100, gold(25));
    // Progress below zero or above the target is put right by the reader and not a reason to drop
    // the challenge, so this one and the next are kept.
    auto behind = std::make_shared<ScoreChallenge>(Difficulty::EASY, 500, gold(25));
    behind->progress = -50;
    auto ahead = std::make_shared<ScoreChallenge>(Difficulty::MEDIUM, 500, gold(100));
    ahead->progress = 900;
    auto badState = blocks(CubeColor::RED, 100, gold(25));
    // The cast makes a value outside the enumeration, as a damaged file could hold.
    badState->state = static_cast<State>(9);
    auto badDifficulty =
        std::make_shared<ScoreChallenge>(static_cast<Difficulty>(-4), 500, gold(5));
    // The number in each message is the place in the saved list, counted from 0. The same `blue`
    // object stands at 0 and 1, so the second mention is refused while the first is kept.
    const struct {
        std::shared_ptr<DailyChallenge> challenge;
        const char* logged;  // nullptr: kept
    } entries[] = {
        {blue, nullptr},
        {blue, "daily challenge 1 is listed twice"},
        {blocks(static_cast<CubeColor>(12), 100, gold(25)), "daily challenge 2: unknown colour 12"},
        {blocks(CubeColor::RED, 0, gold(25)), "daily challenge 3: target 0"},
        {blocks(CubeColor::RED, 100, gold(-100)), "daily challenge 4: gold -100"},
        {blocks(CubeColor::RED, 100, nullptr), "daily challenge 5: the reward is missing"},
        {blocks(CubeColor::RED, 100,
                std::make_shared<PowerupReward>(PowerUps::ID::BONUS_TIME_30, -3)),
         "daily challenge 6: power-up"},
        {badState, "daily challenge 7: target 100, state 9"},
        {badDifficulty, "daily challenge 8: difficulty -4"},
        {behind, nullptr},
        {ahead, nullptr},
    };
    DailyChallengeManager::ChallengeList list;
    for (const auto& e : entries) {
        list.push_back(e.challenge);
    }
    Manager().dailychallenges = list;
    // The writer takes the bad entries as they are, so it is the reader that has to find them.
    auto bytes = SaveFormat::Write(*Globals::GameState());
    ASSERT_TRUE(bytes.Ok());
    engine::LogCapture log;
    auto read = SaveFormat::ReadGameState(*bytes);
    ASSERT_TRUE(read.Ok());
    for (const auto& e : entries) {
        if (e.logged != nullptr) {
            EXPECT_TRUE(log.Contains(e.logged, engine::LogLevel::ERROR)) << e.logged;
        }
    }
    const auto& kept = *(*read)->dailyChallengeManager->dailychallenges;
    // Eleven entries less eight refused: the ones at 0, 9 and 10 remain, in their saved order.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0]->GetDescription(), "Match 100 blue blocks.");
    // The stored -50 is read as 0, and the 900 of the next one is held to its target of 500.
    EXPECT_EQ(kept[1]->GetProgressText(), "0 / 500");
    EXPECT_EQ(kept[2]->GetProgressText(), "500 / 500");

    // No more than the view has slots for.
    list.assign(DailyChallengeManager::MAX_CHALLENGE_SLOTS + 2, nullptr);
    // Each place gets an object of its own. One object repeated would be refused as listed twice
    // before the limit was reached.
    for (auto& c : list) {
        c = blocks(CubeColor::YELLOW, 100, gold(25));
    }
    Manager().dailychallenges = list;
    bytes = SaveFormat::Write(*Globals::GameState());
    read = SaveFormat::ReadGameState(*bytes);
    ASSERT_TRUE(read.Ok());
    EXPECT_EQ((*read)->dailyChallengeManager->dailychallenges->size(),
              static_cast<size_t>(DailyChallengeManager::MAX_CHALLENGE_SLOTS));
    EXPECT_TRUE(log.Contains("daily challenge 6 is past the last slot", engine::LogLevel::ERROR));

    // A list with nothing to keep is no list: today is drawn again.
    Manager().dailychallenges = DailyChallengeManager::ChallengeList{
        blocks(static_cast<CubeColor>(12), 100, gold(25)), blocks(CubeColor::RED, 0, gold(25))};
    // With today as the last login, a new drawing can only be due to the missing list and not to a
    // new day.
    Manager().lastLogin = DateTimes::Today();
    // Goes through the real file: saved, dropped from memory and loaded again.
    Globals::LocalSave();
    Globals::Reset();
    Globals::Load();
    EXPECT_FALSE(Manager().dailychallenges.has_value());
    Manager().Initialize();
    ASSERT_TRUE(Manager().dailychallenges.has_value());
    EXPECT_EQ(List().size(), 3u);
}

TEST_F(DailyTest, TheDaysChallengesAreFreshCopiesOfTheCatalogue) {
    Manager().Initialize();
    for (const auto& challenge : List()) {
        // Far more blocks and points than a target asks for, in the three colours possible at
        // story level 0. Powered blocks are sent because they count for plain challenges as well.
        for (int i = 0; i < 20000; ++i) {
            challenge->DoMatchProgress(CubeColor::BLUE, true);
            challenge->DoMatchProgress(CubeColor::RED, true);
            challenge->DoMatchProgress(CubeColor::YELLOW, true);
        }
        challenge->DoScoreProgress(1000000);
        ASSERT_TRUE(challenge->IsComplete());
    }
    // Progress must go to the copies in the day's list. If it reached the shared catalogue
    // entries, a later day that drew the same entry would start with it already finished.
    for (Difficulty d : {Difficulty::EASY, Difficulty::MEDIUM, Difficulty::HARD}) {
        for (const auto& entry : ChallengeData::Get(d)) {
            EXPECT_EQ(entry->Progress(), 0);
            EXPECT_EQ(entry->ProgressDisplayed(), 0.0f);
        }
    }
    // The next day's picks start at nothing, even those drawn from the same entries.
    SetToday(2026, 3, 11);
    Manager().Initialize();
    for (const auto& challenge : List()) {
        EXPECT_EQ(challenge->Progress(), 0);
        EXPECT_FALSE(challenge->IsComplete());
    }
}

// A popup is due when the progress ratio passes another quarter of the target, and several
// quarters passed in one step share one popup.
TEST_F(DailyTest, ProgressPopupsShowOncePerQuarterCrossed) {
    auto reward = std::make_shared<GoldReward>(25);
    auto score = std::make_shared<ScoreChallenge>(Difficulty::EASY, 500, reward);
    // 300 of 500 is 60 %. The second call would make 600, is held to 500 and passes 75 % and 100 %
    // together, so two calls give two popups.
    score->DoScoreProgress(300);  // past 25 % and 50 % at once: one popup
    score->DoScoreProgress(300);
    EXPECT_EQ(popups.size(), 2u);
    EXPECT_EQ(score->GetProgressText(), "500 / 500");
    EXPECT_TRUE(score->IsComplete());

    popups.clear();
    auto blue =
        std::make_shared<BlockChallenge>(Difficulty::EASY, CubeColor::BLUE, false, 100, reward);
    std::vector<int> popupAfter;
    for (int block = 1; block <= 101; ++block) {
        const size_t before = popups.size();
        // A challenge for plain blue takes powered blue blocks too, and the red block sent with
        // each one must change nothing.
        blue->DoMatchProgress(CubeColor::BLUE, block % 2 == 0);  // powered ones count too
        blue->DoMatchProgress(CubeColor::RED, false);
        if (popups.size() != before) {
            popupAfter.push_back(block);
        }
    }
    // With a target of 100 the quarters fall on whole blocks. Block 101 comes after the target is
    // reached and brings neither progress nor a popup.
    EXPECT_EQ(popupAfter, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(blue->Progress(), 100);

    popups.clear();
    auto powered =
        std::make_shared<BlockChallenge>(Difficulty::EASY, CubeColor::RED, true, 4, reward);
    // The reverse does not hold: a challenge for powered blocks ignores a plain one of the right
    // colour.
    powered->DoMatchProgress(CubeColor::RED, false);
    EXPECT_EQ(powered->Progress(), 0);
    powered->DoMatchProgress(CubeColor::RED, true);
    EXPECT_EQ(powered->Progress(), 1);
    EXPECT_EQ(powered->GetDescription(), "Match 4 powered red blocks.");
    EXPECT_EQ(powered->GetEventDescription(), "Blockred4Powered_Gold25");

    // Stored values out of range: a crafted record cannot stall the game or add up past its
    // target.
    popups.clear();
    auto crafted = std::make_shared<ScoreChallenge>(Difficulty::EASY, 1000, reward);
    // Stepping up from here by quarters would never end, because adding 0.25 to a float this large
    // leaves it unchanged. The code has to arrive at the right value with a single popup.
    crafted->SetProgressDisplayed(-3.0e38f);
    crafted->progress = 999;
    // 999 plus the largest 32-bit number does not fit in 32 bits, so the sum has to be limited
    // before it overflows.
    crafted->DoScoreProgress(INT32_MAX);
    EXPECT_EQ(crafted->Progress(), 1000);
    EXPECT_EQ(popups.size(), 1u);
    EXPECT_EQ(crafted->ProgressDisplayed(), 1.0f);
    // A target of zero must not be divided by, nor count as reached: the ratio stays 0 and the
    // challenge is not complete.
    auto zero = std::make_shared<ScoreChallenge>(Difficulty::EASY, 0, reward);
    zero->DoScoreProgress(10);
    EXPECT_FALSE(zero->IsComplete());
    EXPECT_EQ(zero->ProgressRatio(), 0.0f);
}

// Blocks on the bus: objects named after their colour, "powered" ones with that prefix.
std::optional<BlockFacts> NamedBlock(engine::GameObject* object) {
    // Tells a block's colour from the object's name, so that the event bus can be tested with bare
    // objects. An empty result means that the object is no block and counts for nothing.
    const std::string& name = object->Name();
    if (name == "not a block") {
        return std::nullopt;
    }
    // The names in use allow two kinds of block: the prefix makes a powered red one, any other
    // name a plain blue one.
    const bool powered = name.starts_with("powered ");
    return BlockFacts{powered ? CubeColor::RED : CubeColor::BLUE, powered};
}

TEST_F(DailyTest, EveryLevelsBlocksAndPointsCountOnEveryChallengeOnce) {
    // The reader is static, so the real one is kept here and put back at the end of the test.
    const BlockFacts::Reader real = BlockFacts::GetReader();
    BlockFacts::SetReader(&NamedBlock);
    auto reward = std::make_shared<GoldReward>(25);
    DailyChallengeManager& m = Manager();
    m.InitListeners();  // a second subscription counts nothing twice
    m.lastLogin = DateTimes::Today();
    m.dailychallenges = DailyChallengeManager::ChallengeList{
        std::make_shared<BlockChallenge>(Difficulty::EASY, CubeColor::BLUE, false, 100, reward),
        std::make_shared<BlockChallenge>(Difficulty::EASY, CubeColor::RED, true, 25, reward),
        std::make_shared<ScoreChallenge>(Difficulty::EASY, 500, reward)};
    // The state decides what can be claimed, not what is counted, so progress made while a
    // challenge is locked is there once it is opened.
    m.dailychallenges->at(0)->state = State::LOCKED;  // locked ones count too
    m.dailychallenges->at(1)->state = State::EARNED;  // and earned ones

    engine::GameObject* blue = engine::GameObject::Create("blue");
    engine::GameObject* powered = engine::GameObject::Create("powered red");
    engine::GameObject* other = engine::GameObject::Create("not a block");
    // Three blue blocks count three on the blue challenge. The powered red one counts on its own
    // challenge alone, and the object that is no block on none. The points go to the score
    // challenge.
    for (int i = 0; i < 3; ++i) {
        MyEventSystem::TriggerUsed(blue);
    }
    MyEventSystem::TriggerUsed(powered);
    MyEventSystem::TriggerUsed(other);
    MyEventSystem::TriggerIncrementalPoints(120);
    EXPECT_EQ(List()[0]->Progress(), 3);
    EXPECT_EQ(List()[1]->Progress(), 1);
    EXPECT_EQ(List()[2]->Progress(), 120);

    // A manager that is gone hears nothing.
    Globals::GameState()->dailyChallengeManager.reset();
    // Destroying the manager must also remove its subscriptions, including any from the second
    // InitListeners(). A listener left behind would be called on a destroyed object.
    MyEventSystem::TriggerUsed(blue);
    MyEventSystem::TriggerIncrementalPoints(5);
    EXPECT_EQ(MyEventSystem::OnUsed.Count(), 0u);
    BlockFacts::SetReader(real);
}

TEST_F(DailyTest, AClaimCreditsItsRewardOnce) {
    Manager().dailychallenges = DailyChallengeManager::ChallengeList{
        std::make_shared<ScoreChallenge>(Difficulty::EASY, 10, std::make_shared<GoldReward>(40)),
        std::make_shared<BlockChallenge>(
            Difficulty::EASY, CubeColor::BLUE, false, 1,
            std::make_shared<PowerupReward>(PowerUps::ID::BONUS_TIME_30, 2))};
    Manager().lastLogin = DateTimes::Today();
    // An unclaimed login reward counts as new content too, so it is marked accepted to let the
    // challenges alone decide the answer.
    Manager().SetAcceptedDailyReward(true);
    EXPECT_FALSE(Manager().HasNewContent());
    List()[0]->DoScoreProgress(10);
    List()[1]->DoMatchProgress(CubeColor::BLUE, false);
    // True while at least one finished challenge is unclaimed. It therefore stays true after the
    // first claim and turns false with the second.
    EXPECT_TRUE(Manager().HasNewContent());
    const int32_t gold = Globals::Economy().GetGold();
    EXPECT_TRUE(List()[0]->EarnReward());
    // The first claim marks the challenge as earned, so a second one is refused and the gold rises
    // by 40 and not by 80.
    EXPECT_FALSE(List()[0]->EarnReward());
    EXPECT_EQ(Globals::Economy().GetGold(), gold + 40);
    EXPECT_TRUE(Manager().HasNewContent());
    EXPECT_TRUE(List()[1]->EarnReward());
    // The stash is keyed by text, and a new player has none of these, so the count is exactly what
    // the reward gave.
    EXPECT_EQ(Globals::Economy().GetPowerUpCount("bonustime30"), 2);
    EXPECT_FALSE(Manager().HasNewContent());
}

TEST_F(DailyTest, AReplacementIsNewToTheDayAndNeverReopensAClaim) {
    auto reward = std::make_shared<GoldReward>(25);
    ChallengeData::LoadLists();
    // The easy catalogue has seven entries, all eligible at story level 0; today holds three,
    // so each round has four to choose from.
    Manager().lastLogin = DateTimes::Today();
    Manager().dailychallenges = DailyChallengeManager::ChallengeList{
        std::make_shared<ScoreChallenge>(Difficulty::EASY, 500, reward),
        std::make_shared<BlockChallenge>(Difficulty::EASY, CubeColor::BLUE, false, 100, reward),
        std::make_shared<BlockChallenge>(Difficulty::EASY, CubeColor::RED, false, 100, reward)};
    for (int round = 0; round < 4; ++round) {
        // Keeps the claimed challenge alive after it has left the list, so that its replacement
        // can be compared with it.
        auto old = List()[0];
        // Depending on the round, the first slot holds a score or a block challenge. Sending both
        // kinds of progress leaves some behind in the cases they match, which a replacement must
        // not take over.
        old->DoScoreProgress(100000);
        old->DoMatchProgress(CubeColor::BLUE, false);
        old->state = State::EARNED;
        auto next = Manager().ReplaceChallenge(old);
        ASSERT_NE(next, nullptr) << "round " << round;
        // The replacement goes to the end and the others move up, so each round takes the next
        // oldest. The fourth round replaces what the first one brought in.
        EXPECT_EQ(List().back(), next);
        EXPECT_EQ(List().size(), 3u);
        EXPECT_EQ(next->Progress(), 0);
        for (size_t i = 0; i + 1 < List().size(); ++i) {
            EXPECT_FALSE(SameChallenge(*List()[i], *next));
        }
        // The old challenge is no longer in the list, so the loop above does not cover it.
        EXPECT_FALSE(SameChallenge(*old, *next));
    }
    // A one-entry catalogue has nothing new to give: the claimed slot stays claimed.
    ChallengeData::CHALLENGE_DATA[Difficulty::EASY] = {
        std::make_shared<ScoreChallenge>(Difficulty::EASY, 500, reward)};
    Manager().dailychallenges = DailyChallengeManager::ChallengeList{
        std::make_shared<ScoreChallenge>(Difficulty::EASY, 500, reward)};
    auto only = List()[0];
    only->DoScoreProgress(500);
    only->state = State::EARNED;
    // Refusing is the rule here: handing the same challenge out again would let its reward be
    // collected a second time. The list, the object and its state stay as they were.
    EXPECT_EQ(Manager().ReplaceChallenge(only), nullptr);
    ASSERT_EQ(List().size(), 1u);
    EXPECT_EQ(List()[0], only);
    EXPECT_EQ(only->state, State::EARNED);
    EXPECT_FALSE(only->EarnReward());
}

TEST_F(DailyTest, ABadJumpListFallsBackToTheDefaultAndSaysSoOnce) {
    struct Case {
        const char* text;
        std::vector<int32_t> jumps;
        bool reported;
    };
    const std::vector<int32_t> fallback = {18, 36, 45, 58, 72, 100};
    // Spaces around a number are allowed. An empty field, a trailing comma, letters or a number
    // too large for 32 bits make the whole text invalid; the good numbers in it are not used.
    const Case cases[] = {{"18, 36 ,50", {18, 36, 50}, false},
                          {"18,,36", fallback, true},
                          {"x", fallback, true},
                          {"18,36,", fallback, true},
                          {"99999999999", fallback, true}};
    for (const Case& c : cases) {
        StopEngine();
        Reset();
        StartEngine();
        Globals::Load();
        // Capturing starts before the configuration is activated, so that a report made during
        // activation is counted too.
        engine::LogCapture log;
        Configure(nlohmann::json{{"dailyChallengeDifficultyJumps", c.text}}.dump());
        EXPECT_EQ(DailyChallengeManager::GetChallengeDifficultyJumps(), c.jumps) << c.text;
        // Asks again on purpose: a bad value must be reported once and not with every reading.
        DailyChallengeManager::GetChallengeDifficultyJumps();
        EXPECT_EQ(log.Count("are not a list of whole numbers"), c.reported ? 1u : 0u) << c.text;
    }
}

// Hostile catalogue and reward files: each is refused as a whole with a reason, by the reader
// and as a download, after which the built-in tables are the ones in use and a day still gets
// its list. A file that is accepted replaces its table.
TEST_F(DailyTest, HostileTablesAreRefused) {
    auto gold = [](int32_t n) { return std::make_shared<GoldReward>(n); };
    // Takes the power-up as a number, so that one outside the enumeration, such as 77, can be
    // written.
    auto powerup = [](int32_t id, int32_t n) {
        return std::make_shared<PowerupReward>(static_cast<PowerUps::ID>(id), n);
    };
    // The smallest valid reward table, one entry in each of the four groups. A case spoils a
    // single thing in it, so a refusal can have no other cause.
    auto rewards = [&] {
        RewardData::Table t;
        t[RewardData::RewardGroup::LOW] = {gold(25)};
        t[RewardData::RewardGroup::MEDIUM] = {gold(100)};
        t[RewardData::RewardGroup::HIGH] = {gold(500)};
        t[RewardData::RewardGroup::DAILY] = {gold(25)};
        return t;
    };
    // Likewise one score challenge for each difficulty, all of it valid until a case changes it.
    auto challenges = [&] {
        ChallengeData::Table t;
        for (Difficulty d : {Difficulty::EASY, Difficulty::MEDIUM, Difficulty::HARD}) {
            t[d] = {std::make_shared<ScoreChallenge>(d, 500, gold(25))};
        }
        return t;
    };
    auto easy = [](std::shared_ptr<DailyChallenge> c) {
        // Captures the challenge by value, because the returned function runs long after the
        // argument is gone.
        return [c](ChallengeData::Table& t) { t[Difficulty::EASY] = {c}; };
    };
    // Serves a file as the download its key names, in a new process with the built-in tables
    // and a new player; each file has a name of its own, so none is on the device already.
    int served = 0;
    auto download = [&](const char* key, const std::string& extension,
                        const std::vector<uint8_t>& bytes, bool accepted, const char* what) {
        // Numbered names keep a file fetched for one case from being taken as the download of the
        // next.
        const std::string name = "hostile" + std::to_string(++served) + extension;
        StopEngine();
        Reset();
        StartEngine();
        std::filesystem::remove(dataFolder_.File("gameState.gd"));
        Globals::Load();
        test::WriteBytes(Bucket() / name, bytes);
        engine::LogCapture log;
        Configure(nlohmann::json{{key, name}}.dump());
        RewardData::LoadLists();
        ChallengeData::LoadLists();
        // Taken after Globals::Load(), since the restart above discards the earlier progress.
        const GameState& g = *Globals::GameState();
        if (accepted) {
            // Accepting a file records its name in the progress. Either field may change,
            // depending on which of the two keys was configured.
            EXPECT_TRUE(RunUntil([&] { return g.rewardData == name || g.challengeData == name; }))
                << what;
            return;
        }
        // A refusal changes no field that could be waited for, so a few frames are run to let the
        // download finish.
        Frames(10);
        EXPECT_TRUE(
            log.Contains("Downloaded data file '" + name + "' rejected", engine::LogLevel::ERROR))
            << what;
        EXPECT_EQ(g.rewardData, "rewardData.rd") << what;
        EXPECT_EQ(g.challengeData, "challengeData.cd") << what;
        const auto& daily = RewardData::GetDailyStreakRewards();
        // An ASSERT inside a lambda leaves the lambda only, so a failure here does not stop the
        // remaining cases. It also protects the access to the first entry.
        ASSERT_EQ(daily.size(), 10u) << what;
        EXPECT_EQ(daily[0]->GetEventDescription(), "Gold25") << what;
        EXPECT_EQ(RewardData::GetHighRewards().size(), 7u) << what;
        EXPECT_EQ(ChallengeData::GetEasyChallenges().size(), 7u) << what;
        EXPECT_EQ(ChallengeData::GetMediumChallenges().size(), 14u) << what;
        EXPECT_EQ(ChallengeData::GetHardChallenges().size(), 11u) << what;
        // Drawing a day shows that the tables in use can really be drawn from and not just that
        // their sizes are right.
        Manager().Initialize();
        ASSERT_TRUE(Manager().dailychallenges.has_value()) << what;
        EXPECT_EQ(List().size(), 3u) << what;
    };
    struct RewardCase {
        const char* what;
        std::function<void(RewardData::Table&)> spoil;
        bool accepted;
    };
    using Group = RewardData::RewardGroup;
    // The login schedule may be empty, since a schedule of no days simply has no reward for today.
    // The three pools may not, and a group that is absent is refused even where an empty one is
    // allowed.
    const RewardCase rewardCases[] = {
        {"the tables as they are", [](auto&) {}, true},
        {"an empty login schedule", [](auto& t) { t[Group::DAILY].clear(); }, true},
        {"an empty low pool", [](auto& t) { t[Group::LOW].clear(); }, false},
        {"an empty medium pool", [](auto& t) { t[Group::MEDIUM].clear(); }, false},
        {"an empty high pool", [](auto& t) { t[Group::HIGH].clear(); }, false},
        {"a missing pool", [](auto& t) { t.erase(Group::HIGH); }, false},
        {"a missing login schedule", [](auto& t) { t.erase(Group::DAILY); }, false},
        {"a missing reward", [](auto& t) { t[Group::MEDIUM] = {nullptr}; }, false},
        {"no gold", [&](auto& t) { t[Group::LOW] = {gold(0)}; }, false},
        {"negative gold", [&](auto& t) { t[Group::DAILY] = {gold(-5)}; }, false},
        {"no power-ups", [&](auto& t) { t[Group::LOW] = {powerup(3, 0)}; }, false},
        {"negative power-ups", [&](auto& t) { t[Group::HIGH] = {powerup(3, -2)}; }, false},
        {"an unknown power-up", [&](auto& t) { t[Group::LOW] = {powerup(77, 1)}; }, false},
    };
    for (const RewardCase& c : rewardCases) {
        RewardData::Table table = rewards();
        c.spoil(table);
        auto bytes = SaveFormat::Write(table);
        ASSERT_TRUE(bytes.Ok()) << c.what;
        // Each spoiled table is tried twice: read directly, which shows the reader's own verdict,
        // and then served as a download, which shows what the game does with that verdict.
        auto read = DataFileFormat<RewardData::Table>::Read(*bytes);
        EXPECT_EQ(read.Ok(), c.accepted) << c.what;
        download("rewardDataName", ".rd", *bytes, c.accepted, c.what);
    }
    struct ChallengeCase {
        const char* what;
        std::function<void(ChallengeData::Table&)> spoil;
        bool accepted;
    };
    // Most cases replace the easy list with a single bad challenge. The colour, target and reward
    // rules are the ones that also apply to challenges in a save.
    const ChallengeCase challengeCases[] = {
        {"the catalogue as it is", [](auto&) {}, true},
        {"no target", easy(std::make_shared<ScoreChallenge>(Difficulty::EASY, 0, gold(5))), false},
        {"a negative target",
         [&](auto& t) {
             // Put in the hard list, so that a reader that checked just the first difficulty would
             // be caught.
             t[Difficulty::HARD] = {std::make_shared<BlockChallenge>(
                 Difficulty::HARD, CubeColor::BLUE, false, -3, gold(5))};
         },
         false},
        {"a missing difficulty", [](auto& t) { t.erase(Difficulty::MEDIUM); }, false},
        {"an empty difficulty", [](auto& t) { t[Difficulty::EASY].clear(); }, false},
        {"a missing challenge", [](auto& t) { t[Difficulty::EASY] = {nullptr}; }, false},
        {"no reward", easy(std::make_shared<ScoreChallenge>(Difficulty::EASY, 500, nullptr)),
         false},
        {"a colour out of range",
         easy(std::make_shared<BlockChallenge>(Difficulty::EASY, static_cast<CubeColor>(12), false,
                                               10, gold(5))),
         false},
        {"a reward of no gold",
         easy(std::make_shared<ScoreChallenge>(Difficulty::EASY, 500, gold(0))), false},
        {"a reward of an unknown power-up",
         easy(std::make_shared<ScoreChallenge>(Difficulty::EASY, 500, powerup(77, 1))), false},
    };
    for (const ChallengeCase& c : challengeCases) {
        ChallengeData::Table table = challenges();
        c.spoil(table);
        auto bytes = SaveFormat::Write(table);
        ASSERT_TRUE(bytes.Ok()) << c.what;
        auto read = DataFileFormat<ChallengeData::Table>::Read(*bytes);
        EXPECT_EQ(read.Ok(), c.accepted) << c.what;
        if (!read.Ok()) {
            // The game logs a reason when it refuses a file, so an error without text is not
            // enough.
            EXPECT_FALSE(read.GetError().message.empty()) << c.what;
        }
        download("challengeDataName", ".cd", *bytes, c.accepted, c.what);
    }
}

// The same files as downloads: each is logged and refused, and the built-in tables stay.
TEST_F(DailyTest, HostileDownloadsLeaveTheBuiltInTablesInUse) {
    auto gold = [](int32_t n) { return std::make_shared<GoldReward>(n); };
    // Wrong in two ways: two pools are absent and the login reward takes gold away.
    RewardData::Table noPool;
    noPool[RewardData::RewardGroup::LOW] = {gold(25)};
    noPool[RewardData::RewardGroup::DAILY] = {gold(-5)};
    test::WriteBytes(Bucket() / "hostile.rd", *SaveFormat::Write(noPool));
    ChallengeData::Table zero;
    for (Difficulty d : {Difficulty::EASY, Difficulty::MEDIUM, Difficulty::HARD}) {
        // Both the colour and the target are invalid, in every difficulty.
        zero[d] = {
            std::make_shared<BlockChallenge>(d, static_cast<CubeColor>(40), false, 0, gold(5))};
    }
    test::WriteBytes(Bucket() / "hostile.cd", *SaveFormat::Write(zero));
    engine::LogCapture log;
    // Unlike the test above, both files are offered in one session, so refusing one must not
    // disturb the handling of the other.
    Configure(R"({"rewardDataName": "hostile.rd", "challengeDataName": "hostile.cd"})");
    RewardData::LoadLists();
    ChallengeData::LoadLists();
    Frames(10);
    EXPECT_TRUE(
        log.Contains("Downloaded data file 'hostile.rd' rejected", engine::LogLevel::ERROR));
    EXPECT_TRUE(
        log.Contains("Downloaded data file 'hostile.cd' rejected", engine::LogLevel::ERROR));
    // Ten login rewards, and seven easy challenges below, are the built-in sizes. Either served
    // table would have given one entry.
    EXPECT_EQ(RewardData::GetDailyStreakRewards().size(), 10u);
    EXPECT_EQ(RewardData::GetDailyStreakRewards()[0]->GetEventDescription(), "Gold25");
    EXPECT_EQ(ChallengeData::GetEasyChallenges().size(), 7u);
    // A day can still be drawn after both refusals, with the three slots of the built-in
    // configuration.
    Manager().Initialize();
    ASSERT_TRUE(Manager().dailychallenges.has_value());
    EXPECT_EQ(List().size(), 3u);
}

}  // namespace
