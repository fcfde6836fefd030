#include "game/ui/LevelWinScreen.h"

#include "engine/scene/UIEvents.h"
#include "game/catalogue/LevelFactory.h"
#include "game/catalogue/LevelSelectManager.h"
#include "game/progress/Globals.h"
#include "game/services/AnalyticsLogger.h"
#include "game/ui/Stars.h"

namespace pigmora {

void LevelWinScreen::OnViewShown() {
    AnalyticsLogger::SetScreen("InLevel", "StoryWin");
    const GameState::LevelStats stats = Globals::lastLevelStats;
    BaseInitScreen(stats);
    if (engine::GameObject* next = nextButton.Get()) {
        next->SetActive(stats.levelNum < INT32_MAX && LevelFactory::HasLevel(stats.levelNum + 1));
    }
    if (Stars* stars = Owner()->GetComponentInChildren<Stars>(true)) {
        stars->AnimateStars(stats.stars, STAR_DELAY);
    }
}

void LevelWinScreen::OnNextLevel() {
    // The level start above sends "StoryLevelStart" too; the scene loads once, at the end of
    // this frame, whichever of the two the layout answers.
    if (LevelSelectManager::NextStoryLevel()) {
        engine::UIEvents::Send("LoadLevel");
    }
}

}  // namespace pigmora
