#include "app/Game.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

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

// Until the game's own scenes exist: boot → splash → menu, and an empty level.
engine::Status RegisterGame(const Options&) {
    engine::SceneManager::RegisterScene(0, "Boot", [](engine::Scene&) {
        engine::GameObject::Create("Bootstrap")->AddComponent<LoadAfter>(3, 0.1f);
    });
    engine::SceneManager::RegisterScene(
        1, "MainMenu", [](engine::Scene&) { engine::GameObject::Create("MainMenu"); });
    engine::SceneManager::RegisterScene(
        2, "Level", [](engine::Scene&) { engine::GameObject::Create("Level"); });
    engine::SceneManager::RegisterScene(3, "SplashScreen", [](engine::Scene&) {
        engine::GameObject::Create("Splash")->AddComponent<LoadAfter>(1, 1.0f);
    });
    return {};
}

}  // namespace pigmora
