/*
 * Builds a headless engine per test and drives the main menu through it by taps and stepped
 * frames. SetUp clears the process-wide managers, makes the engine, loads the bundles and
 * registers the two scenes, but loads neither. A test may then set up services or change progress
 * before OpenMenu loads the menu, act with TapOn, and read the result from the UI tree or the
 * captured event log. Because the managers, Globals and the log are static, they are cleared at
 * both ends of a test, and TearDown destroys the engine before it resets them.
 */
#pragma once
// The menu scene as the game runs it, headless: a data folder of the test's own, the bundles
// the content build makes registered as the boot scene registers them, the scene layouts of the
// source tree, and the menu scene built like the game builds it. The level scene only counts
// how often it is loaded.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/io/Files.h"
#include "engine/render/UI.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Popup.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/SoundManager.h"
#include "engine/ui/UIAssets.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/UILayout.h"
#include "engine/ui/UIQuery.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/View.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/assets/GameAssetManager.h"
#include "game/core/Constants.h"
#include "game/core/MyEventSystem.h"
#include "game/levels/LevelFactory.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/services/ServicesManager.h"
#include "game/ui/MainMenuComponent.h"
#include "game/ui/MainMenuStartup.h"
#include "game/ui/MenuScreens.h"
#include "game/ui/UIRegistration.h"
#include "sdk/Sdk.h"

namespace pigmora::test {

constexpr double FRAME = 1.0 / 60.0;

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and test name keep test processes that run side by side out of each
        // other's folders; clearing the folder first removes what an earlier run with the same id
        // may have left.
        data_ = std::filesystem::temp_directory_path() /
                ("pigmora-menu-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(data_);
        std::filesystem::create_directories(data_ / "data");
        engine::DataFolder::SetPath(data_ / "data");
        engine::ui::LayoutFolder::Set(PIGMORA_SOURCE_LAYOUTS);
        Reset();
        Constants::Init();
        RegisterUIComponents();
        AssetLoadHelper::InstallUIProviders();
        engine_ = std::make_unique<engine::Engine>(
            engine::EngineConfig{.waitForWorkers = true, .seed = 1});
        input_ = std::make_shared<engine::ScriptedInput>();
        // The fixture keeps its own reference to the source, so TapOn can add events after it has
        // been registered.
        engine::Input::AddSource(input_);
        engine::EventLog::SetCapture(true);
        // UiEvents and SoundsNamed read this log from its start, so lines from an earlier test
        // would be counted without the clearing.
        engine::EventLog::ClearCaptured();
        MenuScreens::Install();
        LoadBundles();
        engine::SceneManager::RegisterScene(
            Constants::MENU_SCENE_ID, "MainMenu", [](engine::Scene&) {
                engine::GameObject::Create("MainMenu")->AddComponent<MainMenuStartup>();
                engine::ui::UILayout::BuildScene("MainMenu");
            });
        engine::SceneManager::RegisterScene(Constants::LEVEL_SCENE_ID, "Level",
                                            [this](engine::Scene&) { ++levelLoads; });
    }
    void TearDown() override {
        // Whatever runs while the engine is torn down still finds the managers and Globals as the
        // test left them.
        engine_.reset();
        Reset();
        engine::ui::UIAssets::ClearProviders();
        engine::ui::UIAssets::ClearTemplates();
        engine::EventLog::SetCapture(false);
        engine::EventLog::ClearCaptured();
        std::error_code ec;
        // The error_code overload doesn't throw, so a folder that can't be deleted doesn't fail
        // the test.
        std::filesystem::remove_all(data_, ec);
    }
    static void Reset() {
        engine::ui::PopupManager::Reset();
        engine::ui::SoundManager::Reset();
        MyEventSystem::ClearAll();
        ServicesManager::Reset();
        Globals::Reset();
        MainMenuComponent::pendingMenuEvent.clear();
    }

    void LoadBundles() {
        engine::GameObject* o = engine::GameObject::Create("GameAssetManager");
        auto& registry = o->AddComponent<GameAssetManager>();
        // OpenMenu loads a scene after this; without the call the registry's object would go with
        // the scene it was created in.
        engine::SceneManager::DontDestroyOnLoad(o);
        for (const char* name : {"cube", "ui", "templates"}) {
            auto b =
                engine::AssetBundle::LoadFromFile(std::string(PIGMORA_BUILT_BUNDLES) + "/" + name);
            // A failure ends only this function, and SetUp carries on, but GoogleTest then skips
            // the test body. The error is read only when the load failed.
            ASSERT_TRUE(b) << (b ? "" : b.GetError().message);
            registry.AddAssetBundle(name, *b);
        }
    }

    // The SDK stand-ins with remote configuration from a file holding `json`, started and
    // fetched (the menu start-up activates what was fetched on its next frame).
    void StartServicesWithConfig(const std::string& json) {
        std::filesystem::path file = data_ / "config.json";
        std::ofstream(file) << json;
        sdk::SdkConfig config;
        config.remoteConfig = file.string();
        config.bucket = (data_ / "bucket").string();
        std::filesystem::create_directories(data_ / "bucket");
        engine_->GetModule<ServicesModule>().Install(sdk::CreateLocalSdk(config));
        ServicesManager::CheckInit();
        // Waits at most 300 frames, which is 5 seconds of game time at 1/60 each, and stops as
        // soon as the configuration is there. The assertion below tells arrival from running out
        // of frames.
        for (int i = 0; i < 300 && !ServicesManager::HasSeverConfig(); ++i) {
            Frames(1);
        }
        ASSERT_TRUE(ServicesManager::HasSeverConfig());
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
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine_->RunFrame(FRAME);
        }
    }
    // Lets views and popups finish their transitions, page slides and star count-ups.
    void Settle() { Frames(75); }

    // A tap at the centre of an element, as a player makes it.
    void TapOn(std::string_view path) {
        engine::GameObject* o = engine::ui::UIQuery::Find(path);
        ASSERT_NE(o, nullptr) << path;
        engine::ScreenRect r = engine::ui::UIElement::Of(o)->GetScreenRect();
        // Aims at the middle of the element's current screen rectangle: x 100 and width 40 give
        // 120. The frames that follow let the UI handle the tap before the test checks anything.
        input_->AddMouse(engine::Time::UnscaledTimeDouble(), {r.x + r.w * 0.5f, r.y + r.h * 0.5f},
                         0.0);
        Frames(3);
    }

    static engine::ui::View* View(std::string_view name) {
        engine::ui::UILayout* layout = engine::ui::UILayout::Current();
        return layout != nullptr ? layout->FindView(name) : nullptr;
    }
    static bool Shown(std::string_view name) {
        engine::ui::View* v = View(name);
        // A null view counts as not shown, so false alone doesn't prove that the view exists.
        return v != nullptr && v->IsShown();
    }
    static std::string TextAt(std::string_view path) {
        engine::GameObject* o = engine::ui::UIQuery::Find(path);
        if (o == nullptr) {
            // Returns a marker instead of failing, so a comparison in the test prints the path
            // that wasn't found.
            return "<no " + std::string(path) + ">";
        }
        auto* t = o->GetComponentInChildren<engine::UIText>(true);
        return t != nullptr ? t->text : "<no text>";
    }
    static engine::GameObject* Find(std::string_view path) {
        return engine::ui::UIQuery::Find(path);
    }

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

    // Names of the UI events sent so far.
    static std::vector<std::string> UiEvents() {
        std::vector<std::string> out;
        for (const auto& l : engine::EventLog::Captured()) {
            if (l["kind"] == "ui") {
                out.push_back(l["name"].get<std::string>());
            }
        }
        return out;
    }
    static int SoundsNamed(std::string_view name) {
        int n = 0;
        for (const auto& l : engine::EventLog::Captured()) {
            // Looks for the name anywhere in the line's JSON text, so "tap" also counts a sound
            // called "tap2". A line counts once however often the name occurs in it.
            if (l["kind"] == "sound" && l.dump().find(name) != std::string::npos) {
                ++n;
            }
        }
        return n;
    }

    std::unique_ptr<engine::Engine> engine_;
    std::shared_ptr<engine::ScriptedInput> input_;
    // Root of the test's files: the game's data folder is "data" below it, with config.json and
    // "bucket" beside that when services are started.
    std::filesystem::path data_;
    // Starts at 0 in each test, since GoogleTest makes a new fixture object for each.
    int levelLoads = 0;
};

}  // namespace pigmora::test
