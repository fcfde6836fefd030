/*
 * Carries a request for a menu view across a scene change: a listener that hears UI events in
 * every scene stores the event's name, and the menu component sends it again when it starts. Both
 * sides share one static string, so a later request replaces an earlier one. The play button
 * chooses its destination from the story progress alone.
 */
#include "game/ui/MainMenuComponent.h"

#include <array>
#include <string_view>

#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "game/core/Constants.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelSelectManager.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"

namespace pigmora {
namespace {

// Menu views the level scene may send the player to.
constexpr std::array<std::string_view, 2> MENU_VIEW_EVENTS = {"GoToLevelSelect",
                                                              "GoToLeaderboardSelect"};

// Hears the menu's view events in every scene, for as long as the engine runs.
class MenuNavigation : public engine::EngineModule {
  public:
    MenuNavigation() {
        engine::UIEvents::AddGlobalListener([](const engine::UIEvent& event) {
            // Events sent in the menu are not stored, which also keeps the one that Start sends
            // again from being remembered twice.
            if (engine::SceneManager::ActiveScene().BuildIndex() == Constants::MENU_SCENE_ID) {
                return;
            }
            for (std::string_view name : MENU_VIEW_EVENTS) {
                if (event.name == name) {
                    MainMenuComponent::pendingMenuEvent = event.name;
                }
            }
        });
    }
};

}  // namespace

std::string MainMenuComponent::pendingMenuEvent;

void MainMenuComponent::InstallNavigation() {
    engine::Engine::Get().GetModule<MenuNavigation>();
}

void MainMenuComponent::Start() {
    if (!pendingMenuEvent.empty()) {
        std::string event = std::move(pendingMenuEvent);
        // A moved-from string has no guaranteed content, so it is emptied explicitly before
        // sending; otherwise the same view could open at the next menu start.
        pendingMenuEvent.clear();
        engine::UIEvents::Send(event);
    }
}

void MainMenuComponent::BigPlayButtonClick() {
    const GameState* gameState = Globals::GameState();
    // Missing progress counts as a new player: null or a storyLevel of 0 starts level 0, while a
    // storyLevel of 3 opens the selection.
    if (gameState != nullptr && gameState->storyLevel != 0) {
        engine::UIEvents::Send("GoToLevelSelect");
        return;
    }
    LevelSelectManager::GoToLevel(LevelFactory::GetLevel(0));
}

}  // namespace pigmora
