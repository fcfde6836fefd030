/*
 * Starts story levels for the menu and win view buttons, leaving the choice of the next level to
 * LevelSelectManager.
 */
#include "game/ui/LevelLauncher.h"

#include "engine/scene/UIEvents.h"
#include "game/catalogue/LevelSelectManager.h"
#include "game/progress/Globals.h"

namespace pigmora {

void LevelLauncher::PlayStory() {
    const GameState* state = Globals::GameState();
    PlayStoryLevel(state != nullptr ? state->storyLevel : 0);
}

void LevelLauncher::PlayStoryLevel(int levelNum) {
    LevelSelectManager::GoToStoryLevel(levelNum);
}

void LevelLauncher::PlayNext() {
    // The event goes out only when NextStoryLevel returns true; otherwise no scene is loaded.
    if (LevelSelectManager::NextStoryLevel()) {
        engine::UIEvents::Send("LoadLevel");
    }
}

}  // namespace pigmora
