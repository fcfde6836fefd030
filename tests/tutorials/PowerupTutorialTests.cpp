// The start screen's power-up tutorial and reminder across the attempts of a story level:
// when each shows, the free bonus given once, the three steps of the guided first use, the
// reminder's spacing and re-arming, and what is kept in the saved game.

#include <memory>
#include <string>

#include "engine/render/UI.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "game/levels/LevelFactory.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/tutorials/GameTutorial.h"
#include "game/tutorials/PowerUpTutorial.h"
#include "game/tutorials/TutorialManager.h"
#include "tests/progress/ServicesFixture.h"

namespace pigmora::test {
namespace {

using State = GameState::TutorialState::State;

// Drives TutorialManager's three entry points by hand, as the start screen and the power-up menu
// would, and checks the shown text, the buttons, the back button and the stored state after each
// call. The fixture stands in for the screens: one text object and three buttons that the calls
// decorate and release. Played writes the attempt count that decides what StartScreen may show, so
// it comes before StartScreen. Progress is kept as a state plus a step number under the tutorial's
// id, and several tests store one directly to begin midway. The level, the economy and the back
// button's switch are reached through static calls, so they are set up again for each test.
class PowerupTutorials : public ServicesTest {
  protected:
    // The base fixture goes first, since the rest builds on it. The current level is set after
    // Globals::Load, and the objects start without any tutorial attached.
    void SetUp() override {
        ServicesTest::SetUp();
        GameTutorial::Reset();
        engine::ui::BackButton::SetEnabled(true);
        Globals::Load();
        Globals::currentLevel = LevelFactory::GetLevel(4);
        ASSERT_TRUE(Globals::currentLevel);
        text = MakeText("TutorialText");
        powerupButton = MakeButton("PowerupButton");
        fifteenButton = MakeButton("BonusTime15");
        playButton = MakeButton("PlayButton");
    }
    // A test may end with a hint still showing and back switched off, as the selection-step test
    // does, so both are put right here before the base fixture goes down.
    void TearDown() override {
        GameTutorial::Reset();
        engine::ui::BackButton::SetEnabled(true);
        ServicesTest::TearDown();
    }
    // Starts inactive, so Shown() gives an empty string until a tutorial activates the text.
    static engine::GameObject* MakeText(const char* name) {
        engine::GameObject* o = engine::GameObject::Create(name);
        o->AddComponent<engine::UIText>();
        o->SetActive(false);
        return o;
    }
    // The empty listener stands for the button's own action. It makes the resting listener count
    // 1, so 2 means a tutorial is attached, and 1 afterwards means it took away just its own.
    static engine::GameObject* MakeButton(const char* name) {
        engine::GameObject* o = engine::GameObject::Create(name);
        o->AddComponent<engine::ui::Button>().AddClickListener([] {});
        return o;
    }
    static engine::ui::Button* ButtonOf(engine::GameObject* o) {
        return o->GetComponent<engine::ui::Button>();
    }
    // The current level as played `attempts` times with `stars` at best.
    void Played(int32_t attempts, int32_t stars = 0) {
        // A fresh record replaces the level's old one, so nothing carries over from an earlier
        // call. It is filed under the current level's id, so a test that changes level must do
        // that first.
        GameState::LevelStats stats;
        stats.levelNum = Globals::currentLevel->LevelId();
        stats.numAttempts = attempts;
        stats.stars = stars;
        Globals::GameState()->levelStats[Globals::currentLevel->LevelId()] = stats;
    }
    static GameState::TutorialState Stored(const std::string& id) {
        return GameTutorial::GetState(id);
    }
    bool StartScreen() { return TutorialManager::OnLevelLoad(text, powerupButton); }
    // Hidden text reads as empty whatever string it still holds, so comparing with "" checks that
    // the hint is gone, not that its string was cleared.
    std::string Shown() const {
        return text->ActiveSelf() ? text->GetComponent<engine::UIText>()->text : std::string();
    }
    static int32_t Bonus15() { return Globals::Economy().GetPowerUpCount("bonustime15"); }
    void UseConfig(const std::string& json) {
        StartWithConfig(json);
        ServicesManager::ActivateConfig();
    }

    engine::GameObject* text = nullptr;
    engine::GameObject* powerupButton = nullptr;
    engine::GameObject* fifteenButton = nullptr;
    engine::GameObject* playButton = nullptr;
};

TEST_F(PowerupTutorials, AfterTwoLostAttemptsTheGuidedFirstUseRunsOnceWithOneGift) {
    for (int32_t attempts : {0, 1}) {
        Played(attempts);
        EXPECT_FALSE(StartScreen()) << attempts;
        EXPECT_EQ(Bonus15(), 0);
    }
    Played(2);
    ASSERT_TRUE(StartScreen());
    EXPECT_EQ(Shown(), "Try using a powerup to make the level easier.");
    EXPECT_EQ(text->LocalPosition().y, GameTutorial::TEXT_OFFSET);
    EXPECT_TRUE(ButtonOf(powerupButton)->IdleLoop());
    EXPECT_EQ(ButtonOf(powerupButton)->ClickListenerCount(), 2u);
    EXPECT_FALSE(engine::ui::BackButton::IsEnabled());
    EXPECT_EQ(Bonus15(), 1);
    EXPECT_EQ(Stored(PowerUpTutorial::id), (GameState::TutorialState{State::VISIBLE, 1}));

    // Quit and come back: the state was saved before the gift, so no second gift.
    Globals::Reset();
    // The state compared below has to come from the saved game. The current level is chosen again,
    // but the attempts are not recorded again.
    Globals::Load();
    Globals::currentLevel = LevelFactory::GetLevel(4);
    EXPECT_EQ(Stored(PowerUpTutorial::id), (GameState::TutorialState{State::VISIBLE, 1}));
    // The button objects outlive this pretended restart, so the first showing is detached by hand.
    // The listener count of 1 after the click below needs no leftover from it.
    GameTutorial::CleanupMaskAndTriggerButton();
    ASSERT_TRUE(StartScreen());
    EXPECT_EQ(Bonus15(), 1);

    // Step 1: the power-up button.
    ButtonOf(powerupButton)->Click();
    // ACTIVE with step 1 means the first step is done and the second has not yet shown. The
    // power-up menu picks up from here.
    EXPECT_EQ(Stored(PowerUpTutorial::id), (GameState::TutorialState{State::ACTIVE, 1}));
    EXPECT_EQ(Shown(), "");
    EXPECT_FALSE(ButtonOf(powerupButton)->IdleLoop());
    EXPECT_EQ(ButtonOf(powerupButton)->ClickListenerCount(), 1u);
    EXPECT_TRUE(engine::ui::BackButton::IsEnabled());

    // Step 2: the 15-second bonus in the power-up menu.
    EXPECT_FALSE(TutorialManager::OnPowerupSelected(text, playButton));
    ASSERT_TRUE(TutorialManager::OnPowerupScreenLoad(text, fifteenButton));
    EXPECT_EQ(Shown(), "Select a powerup here to activate it.");
    EXPECT_EQ(text->LocalPosition().y, -GameTutorial::TEXT_OFFSET);
    EXPECT_EQ(Stored(PowerUpTutorial::id), (GameState::TutorialState{State::VISIBLE, 2}));
    // The state is now VISIBLE at step 2 rather than ACTIVE at step 1, so loading the menu again
    // does not start the step twice.
    EXPECT_FALSE(TutorialManager::OnPowerupScreenLoad(text, fifteenButton));

    // Step 3: selecting it moves the hint to the play button.
    ASSERT_TRUE(TutorialManager::OnPowerupSelected(text, playButton));
    EXPECT_EQ(Shown(), "Start the level.");
    // Completion is stored as the last hint appears, before play is pressed. The click below only
    // clears the hint and leaves the state as it is.
    EXPECT_EQ(Stored(PowerUpTutorial::id), (GameState::TutorialState{State::COMPLETED, 3}));
    EXPECT_FALSE(ButtonOf(fifteenButton)->IdleLoop());
    EXPECT_EQ(ButtonOf(fifteenButton)->ClickListenerCount(), 1u);
    EXPECT_TRUE(ButtonOf(playButton)->IdleLoop());
    ButtonOf(playButton)->Click();
    EXPECT_EQ(Shown(), "");
    EXPECT_TRUE(engine::ui::BackButton::IsEnabled());
    EXPECT_EQ(Stored(PowerUpTutorial::id), (GameState::TutorialState{State::COMPLETED, 3}));

    // Done for good: later start screens show no tutorial (3 is no multiple of 4).
    Played(3);
    EXPECT_FALSE(StartScreen());
    EXPECT_EQ(Bonus15(), 1);
}

// With no 15-second bonus left, step 2 would leave only an unusable button (back is off):
// it waits until one is owned.
TEST_F(PowerupTutorials, TheSelectionStepWaitsForAnOwnedBonus) {
    // Begins as if step 1 were finished but without its gift, so the bonus count is 0. The refused
    // call must leave this state alone, or the retry after the purchase could not succeed.
    GameTutorial::StoreState(PowerUpTutorial::id, State::ACTIVE, 1);
    EXPECT_FALSE(TutorialManager::OnPowerupScreenLoad(text, fifteenButton));
    EXPECT_TRUE(engine::ui::BackButton::IsEnabled());
    EXPECT_EQ(Stored(PowerUpTutorial::id), (GameState::TutorialState{State::ACTIVE, 1}));
    ASSERT_TRUE(Globals::Economy().BuyPowerup("bonustime15", 0, 1));
    EXPECT_TRUE(TutorialManager::OnPowerupScreenLoad(text, fifteenButton));
}

// Each row starts from the state the row before left, so their order matters. At 4 attempts the
// reminder shows again until it is dismissed; then it stays COMPLETED until a count that is no
// multiple of 4, here 5, makes it INACTIVE, and 8 shows it. Going from 8 straight to 12 skips that
// re-arming, so 12 shows nothing.
TEST_F(PowerupTutorials, TheReminderComesEveryFourthAttemptAndIsReArmedBetween) {
    UseConfig(R"({"numAttemptsBetweenPowerupReminders": 4})");
    ASSERT_EQ(ServicesManager::GetLong(PowerupReminder::ATTEMPTS_KEY), 4);
    // With the guided first use finished, it cannot show in the reminder's place once the attempts
    // reach 2.
    GameTutorial::StoreState(PowerUpTutorial::id, State::COMPLETED, 3);
    struct Step {
        int32_t attempts;
        bool shown;
        bool dismiss;
        State after;
    };
    const Step steps[] = {
        {1, false, false, State::INACTIVE},   {3, false, false, State::INACTIVE},
        {4, true, false, State::VISIBLE},     {4, true, true, State::COMPLETED},
        {4, false, false, State::COMPLETED},  {5, false, false, State::INACTIVE},
        {7, false, false, State::INACTIVE},   {8, true, true, State::COMPLETED},
        {12, false, false, State::COMPLETED}, {13, false, false, State::INACTIVE},
    };
    for (const Step& s : steps) {
        Played(s.attempts);
        EXPECT_EQ(StartScreen(), s.shown) << s.attempts;
        if (s.shown) {
            EXPECT_EQ(Shown(), "You can use powerups to make a level easier.");
        }
        if (s.dismiss) {
            ButtonOf(powerupButton)->Click();
            EXPECT_EQ(Shown(), "");
        }
        // Detaches a reminder that was not dismissed before the next row. This must not count as a
        // dismissal: the first row with 4 attempts still expects VISIBLE afterwards.
        GameTutorial::CleanupMaskAndTriggerButton();
        EXPECT_EQ(Stored(PowerupReminder::id).state, s.after) << s.attempts;
    }
    EXPECT_EQ(Bonus15(), 0);
}

// A level won once, a special mode and a level never started show neither.
TEST_F(PowerupTutorials, NeverForAWonLevelASpecialModeOrANewLevel) {
    // Without the star, 2 attempts would bring the guided first use, and 4 and 8 are multiples of
    // the reminder's spacing.
    for (int32_t attempts : {2, 4, 8}) {
        Played(attempts, 1);
        EXPECT_FALSE(StartScreen()) << attempts;
    }
    Globals::GameState()->levelStats.erase(Globals::currentLevel->LevelId());
    EXPECT_FALSE(StartScreen());
    const LevelFactory::GroupList modes = LevelFactory::GetSpecialModeLevels();
    ASSERT_FALSE(modes.empty());
    ASSERT_FALSE(modes.front()->levels.empty());
    // Switched before Played(4), so the attempts count for the special level and only its type can
    // hold the hints back.
    Globals::currentLevel = modes.front()->levels.front();
    ASSERT_NE(Globals::currentLevel->LevelType(), LevelInterface::Type::Story);
    Played(4);
    EXPECT_FALSE(StartScreen());
    EXPECT_EQ(Bonus15(), 0);
    EXPECT_EQ(Stored(PowerUpTutorial::id).state, State::INACTIVE);
}

// A spacing of 0 (or less) switches the reminder off instead of dividing by it.
class ReminderSpacing : public PowerupTutorials, public ::testing::WithParamInterface<int> {};

// Stored as COMPLETED, the reminder would turn INACTIVE at 1 or 5 attempts if re-arming still ran.
// Finding it unchanged after each count shows that a spacing of 0 stops the re-arming as well as
// the showing.
TEST_P(ReminderSpacing, OfZeroOrLessSwitchesTheReminderOff) {
    UseConfig(R"({"numAttemptsBetweenPowerupReminders": )" + std::to_string(GetParam()) + "}");
    ASSERT_EQ(ServicesManager::GetLong(PowerupReminder::ATTEMPTS_KEY), GetParam());
    GameTutorial::StoreState(PowerUpTutorial::id, State::COMPLETED, 3);
    GameTutorial::StoreState(PowerupReminder::id, State::COMPLETED, 0);
    for (int32_t attempts : {1, 4, 5, 8}) {
        Played(attempts);
        EXPECT_FALSE(StartScreen()) << attempts;
        EXPECT_EQ(Stored(PowerupReminder::id).state, State::COMPLETED);
    }
}
// (A negative spacing no longer gets past the remote configuration, which keeps its default.)
INSTANTIATE_TEST_SUITE_P(Values, ReminderSpacing, ::testing::Values(0));

}  // namespace
}  // namespace pigmora::test
