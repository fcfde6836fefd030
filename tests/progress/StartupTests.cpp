// The menu's start-up: progress loaded when none is in memory, the configuration fetch started,
// fetched values activated once the service has answered, and the data files whose configured
// names changed loaded again.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/core/Constants.h"
#include "game/progress/FileSaveLoadHelper.h"
#include "game/progress/GameState.h"
#include "game/progress/IEconomy.h"
#include "game/ui/MainMenuStartup.h"
#include "tests/progress/ServicesFixture.h"

using namespace pigmora;

namespace {

class StartupTest : public test::ServicesTest {
  protected:
    void SetUp() override {
        test::ServicesTest::SetUp();
        CountConfigLoaded();
        engine::SceneManager::RegisterScene(
            Constants::MENU_SCENE_ID, "MainMenu", [this](engine::Scene&) {
                startup = &engine::GameObject::Create("MainMenu")->AddComponent<MainMenuStartup>();
            });
    }
    void EnterMenu() { engine_->LoadSceneNow(Constants::MENU_SCENE_ID); }

    MainMenuStartup* startup = nullptr;
};

TEST_F(StartupTest, TheMenuLoadsProgressStartsTheFetchAndActivatesOnce) {
    test::WriteText(ConfigFile(), R"({"levelGroup1Cost": 7})");
    InstallServices(ConfigFile().string());
    EnterMenu();
    ASSERT_NE(Globals::GameState(), nullptr);  // loaded as the menu was made
    EXPECT_TRUE(std::filesystem::exists(dataFolder_.File("gameState.gd")));
    EXPECT_EQ(Globals::Economy().PurchaseCost("levelGroup1"), 50);

    ASSERT_TRUE(RunUntil([&] { return startup->checkedVersion; }));
    EXPECT_TRUE(ServicesManager::Available());
    EXPECT_EQ(ConfigLoadedEvents(), 1);
    EXPECT_EQ(Globals::Economy().PurchaseCost("levelGroup1"), 7);
    Frames(30);
    ServicesManager::ActivateConfig();  // a level start: nothing new was fetched
    EXPECT_EQ(ConfigLoadedEvents(), 1);
}

TEST_F(StartupTest, OnlyDataFilesWhoseNamesChangedAreLoadedAgain) {
    test::WriteBytes(Bucket() / "levels2.ld", test::LevelFile(test::SmallStory(3, "Fetched")));
    test::WriteText(ConfigFile(), R"({"levelDataName": "levels2.ld",
                                      "rewardDataName": "rewardData.rd"})");
    InstallServices(ConfigFile().string());
    EnterMenu();
    // The menu's daily set-up has loaded the reward and challenge tables by their default names.
    const auto rewardLoader = RewardData::FileHelper;
    const auto challengeLoader = ChallengeData::FileHelper;
    ASSERT_NE(rewardLoader, nullptr);
    ASSERT_NE(challengeLoader, nullptr);
    ASSERT_TRUE(RunUntil([] { return Globals::GameState()->savedLevelData == "levels2.ld"; }));
    EXPECT_EQ(LevelFactory::GetLevelList()[0]->GroupName(), "Fetched");
    EXPECT_EQ(RewardData::FileHelper, rewardLoader);  // its name did not change
    EXPECT_EQ(ChallengeData::FileHelper, challengeLoader);

    // Another visit of the menu with the same names reloads nothing.
    auto loader = LevelFactory::FileHelper;
    MyEventSystem::TriggerConfigLoaded();
    EnterMenu();
    Frames(10);
    MyEventSystem::TriggerConfigLoaded();
    EXPECT_EQ(LevelFactory::FileHelper, loader);
    EXPECT_EQ(LevelFactory::GetLevelList()[0]->GroupName(), "Fetched");
}

}  // namespace
