#include "app/Game.h"

#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Script.h"
#include "engine/scene/Templates.h"
#include "game/core/Constants.h"
#include "game/gameplay/PlayField.h"
#include "game/levels/GameStart.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelJson.h"
#include "game/progress/Globals.h"
#include "game/services/ServicesManager.h"
#include "game/ui/MainMenuStartup.h"
#include "sdk/Sdk.h"

namespace pigmora {
namespace {

// Loads another scene after a delay of game time.
class LoadAfter : public engine::Component {
  public:
    LoadAfter(int scene, float seconds) : scene_(scene), seconds_(seconds) {}
    void Start() override { StartCoroutine(Run()); }

  private:
    engine::Routine Run() {
        co_await engine::WaitForSeconds{seconds_};
        engine::SceneManager::LoadScene(scene_);
    }
    int scene_;
    float seconds_;
};

// The level named by --level, --mode or --level-file becomes the current level, after the
// game's own start (as the menu runs it). Answers whether one was named.
engine::Result<bool> StartNamedLevel(const Options& options) {
    const auto* number = options.Extra("--level");
    const auto* mode = options.Extra("--mode");
    const auto* file = options.Extra("--level-file");
    if ((number != nullptr) + (mode != nullptr) + (file != nullptr) > 1) {
        return engine::Error{"choose one of --level, --mode and --level-file"};
    }
    if (number == nullptr && mode == nullptr && file == nullptr) {
        return false;
    }
    GameStart::RunMenuStart();
    if (number != nullptr) {
        long long n = 0;
        if (!engine::ParseInt(number->at(0), n) || n < 0 || n > INT32_MAX) {
            return engine::Error{"--level needs a story level number (0, 1, ...), not '" +
                                 number->at(0) + "'"};
        }
        if (auto st = GameStart::StartStoryLevel(static_cast<int32_t>(n)); !st) {
            return engine::Error{"--level: " + st.GetError().message};
        }
        return true;
    }
    if (mode != nullptr) {
        if (auto st = GameStart::StartSpecialMode(mode->at(0), mode->at(1)); !st) {
            return engine::Error{"--mode: " + st.GetError().message};
        }
        return true;
    }
    auto level = LevelJson::Load(file->at(0));
    if (!level) {
        return level.GetError();
    }
    (*level)->InitializeForGame();
    if ((*level)->LevelType() == LevelInterface::Type::Story) {
        Globals::curLevelNum = (*level)->LevelId();
    }
    Globals::currentLevel = *level;
    return true;
}

// The SDK stand-ins, owned by the engine for as long as it runs: remote configuration from
// --remote-config, cloud storage from --bucket, the rest local.
void InstallServices(const Options& options) {
    sdk::SdkConfig config;
    if (const auto* source = options.Extra("--remote-config")) {
        config.remoteConfig = source->at(0);
    }
    if (const auto* bucket = options.Extra("--bucket")) {
        config.bucket = bucket->at(0);
    }
    engine::Engine::Get().GetModule<ServicesModule>().Install(sdk::CreateLocalSdk(config));
}

// A run that goes straight to a level keeps the menu's start-up alive across scenes, so that
// fetched configuration is activated and its data files arrive; the menu, once entered, runs
// its own.
constexpr const char* STARTUP_OBJECT = "GameStartup";

}  // namespace

engine::Status RegisterGame(const Options& options) {
    InstallServices(options);
    auto named = StartNamedLevel(options);
    if (!named) {
        return named.GetError();
    }
    const bool startInLevel = *named;
    Constants::Init();
    PlayField::RegisterTemplates();
    // Drawn whenever someone may look: a window, a screenshot, or a script (which may take one).
    PlayField::drawField =
        !options.headless || !options.screenshot.empty() || !options.script.empty();

    auto input = std::make_shared<engine::ScriptedInput>();
    engine::Input::AddSource(input);
    PlayField::RegisterScriptActions(input);

    // Until the game's own boot, splash and menu exist: boot → splash → menu; with a level
    // file, boot goes straight to the level.
    engine::SceneManager::RegisterScene(
        Constants::SPLASH_SCENE_ID, "Boot", [startInLevel](engine::Scene&) {
            if (startInLevel) {
                engine::GameObject* startup = engine::GameObject::Create(STARTUP_OBJECT);
                startup->AddComponent<MainMenuStartup>(false);
                engine::SceneManager::DontDestroyOnLoad(startup);
            }
            engine::GameObject::Create("Bootstrap")
                ->AddComponent<LoadAfter>(
                    startInLevel ? Constants::LEVEL_SCENE_ID : Constants::LOADING_SCENE_ID,
                    startInLevel ? 0.0f : 0.1f);
        });
    engine::SceneManager::RegisterScene(Constants::MENU_SCENE_ID, "MainMenu", [](engine::Scene&) {
        if (engine::GameObject* startup = engine::GameObject::Find(STARTUP_OBJECT)) {
            engine::Destroy(startup);
        }
        engine::GameObject::Create("MainMenu")->AddComponent<MainMenuStartup>();
    });
    engine::SceneManager::RegisterScene(Constants::LEVEL_SCENE_ID, "Level",
                                        &PlayField::BuildLevelScene);
    engine::SceneManager::RegisterScene(
        Constants::LOADING_SCENE_ID, "SplashScreen", [](engine::Scene&) {
            engine::GameObject::Create("Splash")->AddComponent<LoadAfter>(Constants::MENU_SCENE_ID,
                                                                          1.0f);
        });
    return {};
}

}  // namespace pigmora
