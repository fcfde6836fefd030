// The bot meets the start screen a player meets: on a retried story level the power-up
// tutorial or its reminder locks Play and points at a button; the bot follows it into play.

#include <memory>
#include <string>

#include "engine/scene/Input.h"
#include "engine/scene/Time.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/bot/BotPlayer.h"
#include "game/catalogue/LevelFactory.h"
#include "game/tutorials/GameTutorial.h"
#include "game/tutorials/PowerUpTutorial.h"
#include "tests/support/GameFixture.h"

namespace pigmora::test {
namespace {

using State = GameState::TutorialState::State;

struct MenuTutorialCase {
    const char* name;
    int32_t attempts;          // plays of the level started before, none won
    bool guidedUseDone;        // the guided first use is over, so the reminder takes its turn
    const char* tutorialText;  // what the start screen shows
    int32_t bonusLeft;         // 15-second bonuses owned once play runs
};

void PrintTo(const MenuTutorialCase& c, std::ostream* out) {
    *out << c.name;
}

class BotMenuTutorial : public GameTest, public ::testing::WithParamInterface<MenuTutorialCase> {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        AssetLoadHelper::InstallUIProviders();
        GameTutorial::Reset();
    }
    void TearDown() override {
        GameTutorial::CleanupMaskAndTriggerButton();
        GameTutorial::Reset();
        GameTest::TearDown();
    }
    // A story level's start screen after `attempts` lost plays, with the built bundles (the
    // power-up menu needs its templates).
    void RetryStoryLevel(int32_t attempts) {
        StartEngine();
        LoadBundles({"cube", "ui", "templates"});
        auto level = LevelFactory::GetLevel(4);
        ASSERT_TRUE(level);
        GameState::LevelStats stats;
        stats.levelNum = level->LevelId();
        stats.numAttempts = attempts;
        Globals::GameState()->levelStats[level->LevelId()] = stats;
        LevelSelectManager::GoToLevel(level);
        engine::SceneManager::RegisterScene(LEVEL_SCENE, "Level", &PlayField::BuildLevelScene);
        engine_->LoadSceneNow(LEVEL_SCENE);
        Frames(60);
        controller = PlayField::FindController();
        ASSERT_NE(controller, nullptr);
    }
};

TEST_P(BotMenuTutorial, TheBotFollowsTheTutorialIntoPlay) {
    const MenuTutorialCase& c = GetParam();
    if (c.guidedUseDone) {
        GameTutorial::StoreState(PowerUpTutorial::id, State::COMPLETED, 3);
    }
    RetryStoryLevel(c.attempts);
    ASSERT_TRUE(GameTutorial::IsShowing());
    EXPECT_EQ(GameTutorial::ShowingText(), c.tutorialText);
    EXPECT_FALSE(Interactable("StartView/Panel/PlayButton"));
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);

    engine::Input::AddSource(std::make_shared<BotPlayer>(1));
    ASSERT_TRUE(RunUntil([] { return engine::Time::TimeScale() == 1.0f; }, 20 * 60));
    EXPECT_FALSE(GameTutorial::IsShowing());
    EXPECT_TRUE(Shown("HUD"));
    EXPECT_FALSE(Shown("PowerupView"));
    EXPECT_EQ(Globals::Economy().GetPowerUpCount("bonustime15"), c.bonusLeft);
    EXPECT_EQ(
        GameTutorial::GetState(c.guidedUseDone ? PowerupReminder::id : PowerUpTutorial::id).state,
        State::COMPLETED);
}

INSTANTIATE_TEST_SUITE_P(Retries, BotMenuTutorial,
                         ::testing::Values(
                             // The guided first use: the power-up button, the gifted bonus, the
                             // menu's Play; the bonus is spent when play starts.
                             MenuTutorialCase{"GuidedFirstUse", 2, false,
                                              "Try using a powerup to make the level easier.", 0},
                             // The reminder on the fourth retry points at the power-up button only;
                             // the bot plays from the menu it opens without picking anything.
                             MenuTutorialCase{"Reminder", 4, true,
                                              "You can use powerups to make a level easier.", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pigmora::test
