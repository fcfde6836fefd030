#pragma once
// The menu scene as the game runs it, headless: the built bundles registered as the boot scene
// registers them, the scene layouts of the source tree, and the menu scene built like the game
// builds it. The level scene only counts how often it is loaded.

#include <string>
#include <vector>

#include "engine/io/Files.h"
#include "engine/ui/Layout.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/core/Constants.h"
#include "game/ui/MainMenuStartup.h"
#include "game/ui/MenuScreens.h"
#include "sdk/Sdk.h"
#include "tests/support/GameFixture.h"

namespace pigmora::test {

class MenuTest : public GameTest {
  protected:
    // Progress is loaded the way the menu loads it, once a test has shaped it (Progress()).
    MenuTest() { newGameAtStart_ = false; }

    void SetUp() override {
        GameTest::SetUp();
        engine::ui::LayoutFolder::Set(PIGMORA_SOURCE_LAYOUTS);
        Constants::Init();
        AssetLoadHelper::InstallUIProviders();
        StartEngine();
        MenuScreens::Install();
        LoadBundles({"cube", "ui", "templates"});
        engine::SceneManager::RegisterScene(
            Constants::MENU_SCENE_ID, "MainMenu", [](engine::Scene&) {
                engine::GameObject::Create("MainMenu")->AddComponent<MainMenuStartup>();
                engine::ui::UILayout::BuildScene("MainMenu");
            });
        engine::SceneManager::RegisterScene(Constants::LEVEL_SCENE_ID, "Level",
                                            [this](engine::Scene&) { ++levelLoads; });
    }

    // The SDK stand-ins with remote configuration from a file holding `json`, started and
    // fetched (the menu start-up activates what was fetched on its next frame).
    void StartServicesWithConfig(const std::string& json) {
        WriteText(dataFolder_.Beside() / "config.json", json);
        sdk::SdkConfig config;
        config.remoteConfig = (dataFolder_.Beside() / "config.json").string();
        config.bucket = (dataFolder_.Beside() / "bucket").string();
        std::filesystem::create_directories(dataFolder_.Beside() / "bucket");
        engine_->GetModule<ServicesModule>().Install(sdk::CreateLocalSdk(config));
        ServicesManager::CheckInit();
        ASSERT_TRUE(RunUntil([] { return ServicesManager::HasSeverConfig(); }));
    }

    // The game started again on the same device, in this process: its statics as a new
    // process has them (the progress is read again from its file), the menu's popups
    // installed again.
    void Restart() {
        ResetGameStatics();
        engine::ui::PopupManager::Reset();
        engine::ui::SoundManager::Reset();
        MenuScreens::Install();
    }

    // Progress as a player has it: loaded like the menu loads it, then changed.
    GameState& Progress() {
        // Loads only once, so changes a test makes before OpenMenu survive the call to Progress
        // there.
        if (Globals::GameState() == nullptr) {
            Globals::Load();
        }
        return *Globals::GameState();
    }

    void OpenMenu() {
        Progress();
        engine_->LoadSceneNow(Constants::MENU_SCENE_ID);
        Frames(2);
    }
    // Lets views and popups finish their transitions, page slides and star count-ups.
    void Settle() { Frames(75); }

    // The children of a selection's button panel.
    static std::vector<engine::GameObject*> PanelButtons(std::string_view view) {
        std::vector<engine::GameObject*> out;
        engine::GameObject* panel = Find(std::string(view) + "/Page/LevelButtonPanel");
        if (panel != nullptr) {
            for (size_t i = 0; i < panel->ChildCount(); ++i) {
                // A child waiting to be destroyed is still in the panel's list; skipping it keeps
                // old buttons out of the count after a rebuild. A missing panel gives an empty
                // list.
                if (!panel->GetChild(i)->IsDestroyPending()) {
                    out.push_back(panel->GetChild(i));
                }
            }
        }
        return out;
    }
    static engine::ui::Button* ButtonOf(engine::GameObject* o) {
        // Passes null through, so the result of Find can be handed in unchecked.
        return o != nullptr ? o->GetComponent<engine::ui::Button>() : nullptr;
    }

    // Starts at 0 in each test, since GoogleTest makes a new fixture object for each.
    int levelLoads = 0;
};

}  // namespace pigmora::test
