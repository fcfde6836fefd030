#include "app/Game.h"

#include <memory>
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Input.h"
#include "engine/scene/Scene.h"
#include "game/core/Constants.h"
#include "game/gameplay/PlayField.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelJson.h"
#include "game/progress/Globals.h"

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

}  // namespace

engine::Status RegisterGame(const Options& options) {
    bool startInLevel = false;
    if (const auto* file = options.Extra("--level-file")) {
        auto level = LevelJson::Load(file->at(0));
        if (!level) {
            return level.GetError();
        }
        (*level)->InitializeForGame();
        if ((*level)->LevelType() == LevelInterface::Type::Story) {
            Globals::curLevelNum = (*level)->LevelId();
        }
        Globals::currentLevel = *level;
        startInLevel = true;
    }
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
            engine::GameObject::Create("Bootstrap")
                ->AddComponent<LoadAfter>(
                    startInLevel ? Constants::LEVEL_SCENE_ID : Constants::LOADING_SCENE_ID,
                    startInLevel ? 0.0f : 0.1f);
        });
    engine::SceneManager::RegisterScene(Constants::MENU_SCENE_ID, "MainMenu", [](engine::Scene&) {
        engine::GameObject::Create("MainMenu");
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
