/*
 * Runs two tutorials that point a player without stars on a story level towards power-ups. The
 * saved state and stage are what links the steps: the guided tutorial goes from VISIBLE 1 on level
 * load to ACTIVE 1 after the click, VISIBLE 2 on the power-up screen and COMPLETED 3 once a
 * power-up is selected. Each public method checks that record first and returns true only after
 * calling ShowTutorial. The reminder has a record of its own and cycles instead of finishing.
 */
#include "game/tutorials/PowerUpTutorial.h"

#include "game/levels/LevelImpl.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/ServicesManager.h"
#include "game/tutorials/GameTutorial.h"

namespace pigmora {
namespace {

using State = GameTutorial::State;
using Position = GameTutorial::TextScreenPosition;

// The stored record of the current level when it is a story level played before; none for a
// special mode or a level never started.
const GameState::LevelStats* StoryStats() {
    const std::shared_ptr<LevelImpl> level = Globals::currentLevel;
    GameState* state = Globals::GameState();
    if (!level || state == nullptr || level->LevelType() != LevelInterface::Type::Story) {
        return nullptr;
    }
    auto it = state->levelStats.find(level->LevelId());
    // The pointer leads into the saved game's own map, so it is good only while that entry exists.
    // Using find keeps a mere look from adding a record for an unplayed level.
    return it != state->levelStats.end() ? &it->second : nullptr;
}

}  // namespace

const std::string PowerUpTutorial::id = "meta_powerups";
const std::string PowerupReminder::id = "powerups_reminder";

bool PowerUpTutorial::OnLevelLoad(engine::GameObject* tutorialText,
                                  engine::GameObject* powerupButton) {
    GameTutorial::InitStateData(id);
    const GameState::TutorialState current = GameTutorial::GetState(id);
    const GameState::LevelStats* stats = StoryStats();
    // No record counts as not struggling. That includes having no saved game, so the gift below is
    // reached only when there is a save to note it in.
    const bool struggling = stats != nullptr && stats->stars == 0 && stats->numAttempts >= 2;
    constexpr const char* TEXT = "Try using a powerup to make the level easier.";
    if (current.state == State::UNKNOWN || current.state == State::INACTIVE) {
        if (!struggling) {
            return false;
        }
        // Saved before the gift: a quit now cannot make the gift come twice.
        GameTutorial::StoreState(id, State::VISIBLE, 1);
        GameTutorial::ShowTutorial(tutorialText, Position::Top, powerupButton,
                                   engine::TextAlign::CENTER, TEXT,
                                   &PowerUpTutorial::OnButtonClicked);
        Globals::Economy().BuyPowerup(FREE_POWERUP, 0, 1);
        AnalyticsLogger::LogTutorialStarted(id);
        return true;
    }
    // The first hint was shown earlier but never clicked, so it is shown again without a second
    // gift. After the click the state is ACTIVE and this no longer matches.
    if (current.state == State::VISIBLE && current.stage == 1 && struggling) {
        GameTutorial::StoreState(id, State::VISIBLE, 1);
        GameTutorial::ShowTutorial(tutorialText, Position::Top, powerupButton,
                                   engine::TextAlign::CENTER, TEXT,
                                   &PowerUpTutorial::OnButtonClicked);
        AnalyticsLogger::LogTutorialStarted(id);
        return true;
    }
    return false;
}

void PowerUpTutorial::OnButtonClicked() {
    const GameState::TutorialState current = GameTutorial::GetState(id);
    // The saved stage tells which step was clicked: 1 leads to ACTIVE 1, the record
    // OnPowerupScreenLoad waits for, and 3 leads to COMPLETED.
    const State next = current.stage >= 3 ? State::COMPLETED : State::ACTIVE;
    GameTutorial::StoreState(id, next, current.stage);
    AnalyticsLogger::LogTutorialComplete(id);
    GameTutorial::CleanupMaskAndTriggerButton();
}

bool PowerUpTutorial::OnPowerupScreenLoad(engine::GameObject* tutorialText,
                                          engine::GameObject* powerupToSelect) {
    GameTutorial::InitStateData(id);
    const GameState::TutorialState current = GameTutorial::GetState(id);
    if (current.state != State::ACTIVE || current.stage != 1) {
        return false;
    }
    // With no 15-second bonus left to select, the only usable button could not be used (and
    // back is off): the step waits until one is owned.
    if (Globals::Economy().GetPowerUpCount(FREE_POWERUP) <= 0) {
        return false;
    }
    // Stage 2 is what OnPowerupSelected looks for. The click listener itself changes nothing in
    // this step; that method moves the tutorial on.
    GameTutorial::StoreState(id, State::VISIBLE, 2);
    GameTutorial::ShowTutorial(tutorialText, Position::Bottom, powerupToSelect,
                               engine::TextAlign::CENTER, "Select a powerup here to activate it.",
                               &PowerUpTutorial::EmptyAction);
    return true;
}

bool PowerUpTutorial::OnPowerupSelected(engine::GameObject* tutorialText,
                                        engine::GameObject* playFromPowerupButton) {
    GameTutorial::InitStateData(id);
    const GameState::TutorialState current = GameTutorial::GetState(id);
    if (current.stage != 2 || (current.state != State::VISIBLE && current.state != State::ACTIVE)) {
        return false;
    }
    // Stage 3 has to be stored first, because OnButtonClicked reads it back to choose COMPLETED.
    // Completion is therefore saved before the last hint shows, and leaving without pressing play
    // does not bring the tutorial back.
    GameTutorial::StoreState(id, State::VISIBLE, 3);
    // Runs before ShowTutorial because it also clears the screen; the other way round, the new
    // hint would vanish at once.
    OnButtonClicked();
    GameTutorial::ShowTutorial(tutorialText, Position::Top, playFromPowerupButton,
                               engine::TextAlign::CENTER, "Start the level.",
                               &PowerUpTutorial::OnButtonClicked);
    return true;
}

bool PowerupReminder::OnLevelLoad(engine::GameObject* tutorialText,
                                  engine::GameObject* powerupButton) {
    GameTutorial::InitStateData(id);
    const GameState::TutorialState current = GameTutorial::GetState(id);
    const GameState::LevelStats* stats = StoryStats();
    const int64_t every = ServicesManager::GetLong(ATTEMPTS_KEY);
    // A spacing of 0 or less switches the reminder off.
    if (stats == nullptr || stats->stars != 0 || stats->numAttempts < 1 || every <= 0) {
        return false;
    }
    // With a spacing of 5 this holds at attempts 5, 10 and 15. The check above has already ruled
    // out a zero divisor.
    const bool due = stats->numAttempts % every == 0;
    switch (current.state) {
        case State::UNKNOWN:
        case State::INACTIVE:
        case State::VISIBLE:
            if (!due) {
                return false;
            }
            GameTutorial::StoreState(id, State::VISIBLE, current.stage);
            GameTutorial::ShowTutorial(
                tutorialText, Position::Top, powerupButton, engine::TextAlign::CENTER,
                "You can use powerups to make a level easier.", &PowerupReminder::OnButtonClicked);
            AnalyticsLogger::LogTutorialStarted(id);
            return true;
        case State::COMPLETED:
            if (!due) {
                // Rearms the reminder. With a spacing of 3, a click at attempt 3 leaves COMPLETED,
                // so another load at 3 stays quiet; a load at attempt 4 sets INACTIVE, and attempt
                // 6 shows the hint again.
                GameTutorial::StoreState(id, State::INACTIVE, current.stage);
            }
            return false;
        case State::ACTIVE:
        case State::OBSOLETE:
            break;
    }
    return false;
}

void PowerupReminder::OnButtonClicked() {
    const GameState::TutorialState current = GameTutorial::GetState(id);
    GameTutorial::StoreState(id, State::COMPLETED, current.stage);
    AnalyticsLogger::LogTutorialComplete(id);
    GameTutorial::CleanupMaskAndTriggerButton();
}

}  // namespace pigmora
