// The operations level results go through: counting attempts, storing results and advancing
// the story, the three-star check, the saves they end with, and a new game's start.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/Clock.h"
#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "game/catalogue/GroupAchievements.h"
#include "game/catalogue/LevelFactory.h"
#include "game/catalogue/LevelGroup.h"
#include "game/core/MyEventSystem.h"
#include "game/levels/LevelImpl.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/SaveState.h"
#include "game/services/PlayGamesConfiguration.h"
#include "game/services/ServicesManager.h"
#include "game/ui/GameStatics.h"
#include "sdk/Sdk.h"
#include "tests/support/TestDataFolder.h"

using namespace pigmora;

namespace {

using Stats = GameState::LevelStats;
using Type = LevelInterface::Type;
using Layout = LevelInterface::SuckerLayout;

class GlobalsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGameStatics();
        LevelFactory::LoadLevels();
        Globals::Load();
    }
    void TearDown() override {
        engine::Clock::SetSource({});
        ResetGameStatics();
    }
    GameState& Progress() { return *Globals::GameState(); }

    test::TestDataFolder dataFolder;  // made before SetUp runs
    engine::Engine engine;
};

// A result as the win/lose checker builds it: attempts are counted at level start, so 0.
Stats Won(int num, int stars, int score, float used, Type type = Type::Story,
          Layout layout = Layout::SIX) {
    return Stats{type, num, stars, score, 120 - used, used, layout, 0};
}

TEST_F(GlobalsTest, AttemptsAreCountedInTheLevelsRecord) {
    auto story = LevelFactory::GetLevel(6);
    for (int i = 0; i < 3; ++i) {
        Globals::IncrementLevelAttempts(*story);
    }
    ASSERT_EQ(Progress().levelStats.size(), 1u);
    EXPECT_EQ(Progress().levelStats.find(6)->second,
              (Stats{Type::Story, 6, 0, 0, 0, 0, Layout::SIX, 3}));

    auto survivor = LevelFactory::GetSpecialModeLevels()[0]->GetLevels()[2];  // FOUR
    Globals::IncrementLevelAttempts(*survivor);
    Globals::IncrementLevelAttempts(*survivor);
    ASSERT_TRUE(Progress().nonStoryLevelStats.contains("SurvivorFOUR"));
    EXPECT_EQ(Progress().nonStoryLevelStats.find("SurvivorFOUR")->second,
              (Stats{Type::Survivor, 0, 0, 0, 0, 0, Layout::FOUR, 2}));
    EXPECT_EQ(Globals::SaveCount(), 5);
}

TEST_F(GlobalsTest, ResultsAreStoredByKindAndTheStoryAdvancesOnce) {
    auto level4 = LevelFactory::GetLevel(4);
    Progress().storyLevel = 4;
    Globals::IncrementLevelAttempts(*level4);

    // A loss of a story level is not stored, but the result screen still sees it.
    const Stats lost{Type::Story, 4, 0, 35, 0, 44, Layout::SIX, 0};
    Globals::UpdateLevelStats(lost);
    EXPECT_EQ(Globals::lastLevelStats, lost);
    EXPECT_EQ(Progress().levelStats.find(4)->second.highScore, 0);

    // Winning the newest open level opens the next one; the started record keeps 0 s used.
    Globals::IncrementLevelAttempts(*level4);
    Globals::IncrementStoryLevelAndSave(Won(4, 2, 180, 75));
    EXPECT_EQ(Progress().storyLevel, 5);
    EXPECT_EQ(Progress().levelStats.find(4)->second,
              (Stats{Type::Story, 4, 2, 180, 45, 0, Layout::SIX, 2}));

    // Winning it again later only improves the bests.
    Globals::IncrementLevelAttempts(*level4);
    Globals::UpdateLevelStats(Won(4, 3, 240, 50));
    EXPECT_EQ(Progress().storyLevel, 5);
    EXPECT_EQ(Progress().levelStats.find(4)->second,
              (Stats{Type::Story, 4, 3, 240, 70, 0, Layout::SIX, 3}));
    EXPECT_EQ(Globals::lastLevelStats, Won(4, 3, 240, 50));

    // A special-mode result is stored under its mode key, whatever its stars.
    const Stats run{Type::TimeAttack, 0, 0, 1234, 0, 120, Layout::THREE_R, 0};
    Globals::UpdateLevelStats(run);
    ASSERT_TRUE(Progress().nonStoryLevelStats.contains("TimeAttackTHREE_R"));
    EXPECT_EQ(Progress().nonStoryLevelStats.find("TimeAttackTHREE_R")->second, run);
    EXPECT_EQ(Globals::SaveCount(), 7);  // every operation ends with a full save
}

// The level end stores a story result, then asks the catalogue for the group's achievement.
TEST_F(GlobalsTest, AGroupAllAtThreeStarsUnlocksItsAchievement) {
    // The player signed in to game services of the test's own, which record the unlocks.
    struct Services {
        sdk::Sdk sdk;
        ~Services() { ServicesManager::SetSdk(nullptr); }
    } services;
    sdk::LocalGameServicesSettings settings;
    settings.storePath = dataFolder.Path() / "services.db";
    settings.achievements = PlayGamesConfiguration::AchievementDefinitions();
    services.sdk.gameServices = std::make_unique<sdk::LocalGameServices>(settings);
    ServicesManager::SetSdk(&services.sdk);
    sdk::GameServices& account = *services.sdk.gameServices;
    // This engine does not wait for the services' worker: give it real time.
    auto runUntil = [&](const bool& done) {
        for (int i = 0; i < 10000 && !done; ++i) {
            engine.RunFrame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done);
    };
    bool signedIn = false;
    account.SignIn([&](sdk::ServiceStatus, const sdk::Player&) { signedIn = true; });
    runUntil(signedIn);
    auto unlocked = [&] {
        std::vector<std::string> ids;
        bool done = false;
        account.LoadAchievements(
            [&](sdk::ServiceStatus, const std::vector<sdk::AchievementState>& list) {
                for (const auto& a : list) {
                    if (a.unlocked) {
                        ids.push_back(a.definition.id);
                    }
                }
                done = true;
            });
        runUntil(done);
        return ids;
    };
    using Ids = std::vector<std::string>;

    auto store = [](const GameState::LevelStats& stats, bool advance = false) {
        if (advance) {
            Globals::IncrementStoryLevelAndSave(stats);
        } else {
            Globals::UpdateLevelStats(stats);
        }
        GroupAchievements::CheckForThreeStarLevelGroupAchievement(stats);
    };
    // Every level of "With Flying Colors" at three stars but level 12.
    for (int n = 9; n <= 17; ++n) {
        Progress().StoreLevelStats(Won(n, n == 12 ? 2 : 3, 100, 30));
    }
    store(Won(13, 3, 50, 59));
    EXPECT_EQ(unlocked(), Ids{});
    store(Won(12, 3, 100, 40));
    EXPECT_EQ(unlocked(), Ids{"ACH_THREE_STARS_levelGroup1"});

    // The test group's id is outside the achievements; a group with a level never played
    // unlocks nothing.
    store(Won(81, 3, 10, 5), true);
    Progress().StoreLevelStats(Won(0, 3, 10, 5));
    store(Won(1, 3, 10, 5));
    EXPECT_EQ(unlocked(), Ids{"ACH_THREE_STARS_levelGroup1"});
}

TEST_F(GlobalsTest, SavesStampTheRecordAndLocalSavesDoNot) {
    using namespace std::chrono;
    engine::Clock::SetUtcOffset(0);
    engine::Clock::SetFixed(system_clock::time_point(seconds(1700000000)));  // 2023-11-14 22:13:20
    const int saves = Globals::SaveCount();
    const int local = Globals::LocalSaveCount();
    Globals::SetCurMusicVolume(0.7f);
    EXPECT_FLOAT_EQ(Globals::CurMusicVolume(), 0.7f);
    Globals::AddAnnouncementSeen("spring");
    EXPECT_TRUE(Globals::HasSeenAnnouncement("spring"));
    EXPECT_FALSE(Globals::HasSeenAnnouncement("autumn"));
    EXPECT_EQ(Globals::LocalSaveCount(), local + 2);
    EXPECT_EQ(Globals::SaveCount(), saves);
    EXPECT_EQ(Progress().SaveTimeStamp(), DateTimes::MinValue());

    Globals::Save();
    EXPECT_EQ(Globals::SaveCount(), saves + 1);
    EXPECT_EQ(Globals::LocalSaveCount(), local + 3);
    // 0001-01-01 to 1970-01-01 is 621355968000000000 ticks.
    EXPECT_EQ(Progress().SaveTimeStamp().Ticks(), 621355968000000000 + 1700000000LL * 10000000);
    EXPECT_EQ(Progress().SaveTimeStamp().Kind(), engine::nrbf::DateTimeKind::LOCAL);
    engine::Clock::ResetUtcOffset();
}

TEST_F(GlobalsTest, LoadStartsANewGameAndTellsTheAudioItsVolumes) {
    Globals::Reset();
    std::vector<float> heard;
    struct Listener {
        std::vector<float>* out;
        void Volume(float v) { out->push_back(v); }
    } listener{&heard};
    MyEventSystem::OnSetGameVolume.Subscribe(SetGameVolume::Of<&Listener::Volume>(&listener));
    MyEventSystem::OnSetMusicVolume.Subscribe(SetMusicVolume::Of<&Listener::Volume>(&listener));
    EXPECT_EQ(Globals::GameState(), nullptr);
    Globals::Load();
    ASSERT_NE(Globals::GameState(), nullptr);
    EXPECT_EQ(heard, (std::vector<float>{0.4f, 0.4f}));
    EXPECT_EQ(Progress().storyLevel, 0);
    MyEventSystem::ClearAll();
}

TEST_F(GlobalsTest, WithoutProgressResultsAreLoggedNotLost) {
    Globals::Reset();
    engine::LogCapture log;
    Globals::IncrementLevelAttempts(*LevelFactory::GetLevel(2));
    Globals::UpdateLevelStats(Won(2, 1, 10, 100));
    Globals::IncrementStoryLevelAndSave(Won(2, 1, 10, 100));
    Globals::SetCurGameVolume(0.2f);
    EXPECT_EQ(log.CountLevel(engine::LogLevel::ERROR), 4u);
    EXPECT_EQ(Globals::SaveCount(), 0);
    EXPECT_EQ(Globals::lastLevelStats, Won(2, 1, 10, 100));  // the result screen still has it
    EXPECT_EQ(Globals::GameState(), nullptr);
}

}  // namespace
