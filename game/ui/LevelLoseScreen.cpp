#include "game/ui/LevelLoseScreen.h"

#include "game/levels/LevelImpl.h"
#include "game/levels/WinLoseConditions.h"
#include "game/progress/Globals.h"
#include "game/services/AnalyticsLogger.h"

namespace pigmora {

void LevelLoseScreen::OnViewShown() {
    AnalyticsLogger::SetScreen("InLevel", "StoryLose");
    const GameState::LevelStats stats = Globals::lastLevelStats;
    BaseInitScreen(stats);
    // A level without a time limit cannot run out of time, whatever its clock says (it counts
    // down from 0 there).
    const std::shared_ptr<LevelImpl> level = Globals::currentLevel;
    const bool timed =
        !level || !level->WinLoseConditions() || level->WinLoseConditions()->timeLimitSeconds >= 1;
    if (engine::UIText* reason = loseReasonText.Get()) {
        reason->text = stats.timeRemaining > 0.0f || !timed ? STACKED_TOO_HIGH : OUT_OF_TIME;
    }
}

}  // namespace pigmora
