// The start screen's power-up menu: picking an owned power-up for the coming level (spent
// when play starts), an unowned one offered for gold, and the guided first use holding every
// other button while it points at one.

#include <string>

#include "engine/assets/AssetBundle.h"
#include "engine/ui/Popup.h"
#include "engine/ui/UIAssets.h"
#include "engine/ui/UISystem.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/assets/CubeAssets.h"
#include "game/assets/GameAssetManager.h"
#include "game/tutorials/GameTutorial.h"
#include "game/tutorials/PowerUpTutorial.h"
#include "game/ui/PowerupDisplay.h"
#include "tests/screens_level/LevelScreensFixture.h"

namespace pigmora::test {
namespace {

// Clicks through the power-up menu in a real level scene and checks that three things agree: the
// pick held in Globals, the counts and gold in the economy, and what the menu shows. Each test
// first puts its purchases, and for the guided use the tutorial state, in place; LoadWithBundles
// then builds the scene from the built asset bundles, and OpenMenu goes from the start screen to
// the menu. The frames run between clicks give views and popups time to appear or go before they
// are checked.
const char* const TIMED_LEVEL = R"({"validSpawnColors": ["BLUE"], "spawnFrequency": 100000,
    "winLoseConditions": {"score": 9, "timeLimitSeconds": 120, "startingBlocks": []}})";

class PowerupMenu : public LevelScreensTest {
  protected:
    // The tutorial state is static and outlives a test, so it is reset on the way in as well as on
    // the way out.
    void SetUp() override {
        LevelScreensTest::SetUp();
        AssetLoadHelper::InstallUIProviders();
        GameTutorial::Reset();
    }
    // The tutorial's mask and trigger button are cleaned up before its state is reset. Popups, UI
    // providers, templates and loaded assets are static too and would otherwise reach the next
    // test.
    void TearDown() override {
        GameTutorial::CleanupMaskAndTriggerButton();
        GameTutorial::Reset();
        engine::ui::PopupManager::Reset();
        engine::ui::UIAssets::ClearProviders();
        engine::ui::UIAssets::ClearTemplates();
        CubeAssets::Reset();
        SuckerAssets::Reset();
        LevelScreensTest::TearDown();
    }
    void LoadWithBundles() {
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{.waitForWorkers = true});
        engine::GameObject* o = engine::GameObject::Create("GameAssetManager");
        // The scene load below would otherwise destroy this object, and the bundles registered
        // with it would no longer be there for the screens.
        engine::SceneManager::DontDestroyOnLoad(o);
        auto& registry = o->AddComponent<GameAssetManager>();
        for (const char* name : {"cube", "ui", "templates"}) {
            auto b =
                engine::AssetBundle::LoadFromFile(std::string(PIGMORA_BUILT_BUNDLES) + "/" + name);
            // The error is read only when the load failed, since a successful result holds none.
            ASSERT_TRUE(b) << (b ? "" : b.GetError().message);
            registry.AddAssetBundle(name, *b);
        }
        auto parsed = LevelJson::Parse(TIMED_LEVEL);
        ASSERT_TRUE(parsed);
        (*parsed)->InitializeForGame();
        // The scene builder takes no level as an argument; the level reaches it through this
        // global, so it is set before the load.
        Globals::currentLevel = *parsed;
        engine::SceneManager::RegisterScene(2, "Level", &PlayField::BuildLevelScene);
        engine_->LoadSceneNow(2);
        Frames(60);
        controller = PlayField::FindController();
    }
    void OpenMenu() {
        Click("StartView/Panel/PowerupButton");
        Frames(60);
        ASSERT_TRUE(ViewNamed("PowerupView")->IsShown());
    }
    // Group("BonusTime30") + "/Owned" gives PowerupView/Panel/Grid/BonusTime30/Owned.
    static std::string Group(const char* name) {
        return std::string("PowerupView/Panel/Grid/") + name;
    }
    static bool Selected(const char* name) {
        return At(Group(name) + "/Button/Selected")->ActiveSelf();
    }
};

TEST_F(PowerupMenu, AnOwnedPowerupIsPickedAndSpentWhenPlayStarts) {
    // Two are owned before the scene exists: the menu shows 2, and starting play takes one, which
    // leaves the 1 checked at the end.
    ASSERT_TRUE(Globals::Economy().BuyPowerup("bonustime30", 0, 2));
    LoadWithBundles();
    OpenMenu();
    EXPECT_EQ(TextAt(Group("BonusTime30") + "/Owned"), "2");
    EXPECT_EQ(TextAt(Group("BonusTime15") + "/Owned"), "0");
    EXPECT_NE(At(Group("BonusTime60") + "/Button")->GetComponentInChildren<PowerupDisplay>(),
              nullptr);
    // Only the 30-second bonus is owned, yet the other buttons can be pressed as well, because
    // pressing one of those is what brings up the offer to buy.
    for (const char* g : {"BonusTime15", "BonusTime30", "Powered100"}) {
        EXPECT_TRUE(Interactable(Group(g) + "/Button")) << g;
    }

    Click(Group("BonusTime30") + "/Button");
    EXPECT_EQ(Globals::PowerUpToUse(), PowerUps::ID::BONUS_TIME_30);
    EXPECT_TRUE(Selected("BonusTime30"));
    // A picked button shows its Selected marker in place of its own image.
    EXPECT_FALSE(At(Group("BonusTime30") + "/Button")->GetComponent<engine::UIImage>()->Enabled());

    // One not owned is offered for gold instead; the pick stays.
    Click(Group("Powered50") + "/Button");
    Frames(30);
    ASSERT_NE(engine::ui::PopupManager::Top(), nullptr);
    EXPECT_EQ(engine::ui::PopupManager::Top()->PopupName(), "BuyPopup");
    EXPECT_EQ(TextAt("BuyPopup/TextBox"),
              "Collect more gold! You need 400 gold to buy \"50% chance to spawn powered "
              "blocks\" powerup.");
    EXPECT_EQ(Globals::PowerUpToUse(), PowerUps::ID::BONUS_TIME_30);
    EXPECT_FALSE(Selected("Powered50"));
    engine::ui::PopupManager::Top()->Close();
    Frames(30);

    Click("PowerupView/Panel/PlayButton");
    Frames(30);
    EXPECT_FALSE(ViewNamed("PowerupView")->IsShown());
    EXPECT_FALSE(ViewNamed("StartView")->IsShown());
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    // The pick is used up by starting play: it falls back to NONE as the count goes from 2 to 1,
    // so it does not carry over to another level.
    EXPECT_EQ(Globals::PowerUpToUse(), PowerUps::ID::NONE);
    EXPECT_EQ(Globals::Economy().GetPowerUpCount("bonustime30"), 1);
}

// A later pick replaces the earlier one; bought power-ups are not picked by themselves.
TEST_F(PowerupMenu, BuyingRefreshesTheCountsWithoutPicking) {
    ASSERT_TRUE(Globals::Economy().BuyPowerup("powered25", 0, 1));
    // ModifyGold takes a difference, so this sets the balance to exactly 60 whatever a new game
    // holds; from 25, for example, it adds 35.
    ASSERT_TRUE(Globals::Economy().ModifyGold(60 - Globals::Economy().GetGold()));
    LoadWithBundles();
    OpenMenu();
    Click(Group("Powered25") + "/Button");
    // None of these is owned, so this click opens the offer and leaves the earlier pick alone.
    Click(Group("BonusTime15") + "/Button");
    Frames(30);
    Click("BuyPopup/BuyButton");
    Frames(30);
    EXPECT_EQ(engine::ui::PopupManager::Top(), nullptr);
    // The 15-second bonus costs 50, and 60 - 50 leaves 10.
    EXPECT_EQ(Globals::Economy().GetGold(), 10);
    EXPECT_EQ(TextAt(Group("BonusTime15") + "/Owned"), "1");
    EXPECT_EQ(Globals::PowerUpToUse(), PowerUps::ID::POWERED_25);
    // The same button that offered a purchase before now picks, since one is owned. There is a
    // single pick, so the marker moves over from Powered25.
    Click(Group("BonusTime15") + "/Button");
    EXPECT_EQ(Globals::PowerUpToUse(), PowerUps::ID::BONUS_TIME_15);
    EXPECT_TRUE(Selected("BonusTime15"));
    EXPECT_FALSE(Selected("Powered25"));
}

// The guided first use in this menu: first only the 15-second bonus, then only play.
TEST_F(PowerupMenu, TheGuidedFirstUseHoldsTheOtherButtons) {
    ASSERT_TRUE(Globals::Economy().BuyPowerup("bonustime15", 0, 1));
    // Stored before the scene is built, so that the menu is already guided when it opens.
    GameTutorial::StoreState(PowerUpTutorial::id, GameTutorial::State::ACTIVE, 1);
    LoadWithBundles();
    OpenMenu();
    EXPECT_EQ(TextAt("PowerupView/TutorialText"), "Select a powerup here to activate it.");
    EXPECT_TRUE(Interactable(Group("BonusTime15") + "/Button"));
    // Unowned power-ups can normally be pressed, as the first test shows, so it is the tutorial
    // that holds these buttons and not their empty counts.
    for (const char* g : {"BonusTime30", "BonusTime60", "Powered25", "Powered50", "Powered100"}) {
        EXPECT_FALSE(Interactable(Group(g) + "/Button")) << g;
    }
    EXPECT_FALSE(Interactable("PowerupView/Panel/CloseButton"));
    EXPECT_FALSE(Interactable("PowerupView/Panel/PlayButton"));
    // The back button is held as well, or the player could leave the menu in the middle of the
    // guided use.
    EXPECT_FALSE(engine::ui::BackButton::IsEnabled());

    Click(Group("BonusTime15") + "/Button");
    EXPECT_EQ(Globals::PowerUpToUse(), PowerUps::ID::BONUS_TIME_15);
    EXPECT_EQ(TextAt("PowerupView/TutorialText"), "Start the level.");
    // The pick moves the hold along: play is released, and the button just pressed is now held
    // itself, so the pick cannot be changed. Close stays held through both steps.
    EXPECT_TRUE(Interactable("PowerupView/Panel/PlayButton"));
    EXPECT_FALSE(Interactable(Group("BonusTime15") + "/Button"));
    EXPECT_FALSE(Interactable("PowerupView/Panel/CloseButton"));

    Click("PowerupView/Panel/PlayButton");
    Frames(30);
    EXPECT_FALSE(At("PowerupView/TutorialText")->ActiveSelf());
    EXPECT_TRUE(engine::ui::BackButton::IsEnabled());
    EXPECT_EQ(GameTutorial::GetState(PowerUpTutorial::id).state, GameTutorial::State::COMPLETED);
    // The guided use spends a real power-up, the one bought at the top of the test.
    EXPECT_EQ(Globals::Economy().GetPowerUpCount("bonustime15"), 0);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

}  // namespace
}  // namespace pigmora::test
