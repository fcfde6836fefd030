/*
 * Writes the points goal once in Initialize and then, in UpdateProgress, what is left of it
 * whenever the score changes.
 */
#include "game/ui/ScoreWinConditionDisplay.h"

#include <string>

#include "engine/scene/GameObject.h"
#include "game/levels/WinLoseConditions.h"
#include "game/ui/WinConditionRows.h"

namespace pigmora {

void ScoreWinConditionDisplay::Initialize(int32_t required, bool inLevel) {
    requiredScore = required;
    scoreLeftText = WinConditionRows::TextOfChild(Owner(), 1);
    if (engine::UIText* text = scoreLeftText.Get()) {
        text->text = std::to_string(requiredScore);
    }
    // In the HUD child 0 keeps the caption it came with.
    if (!inLevel) {
        if (engine::UIText* caption = WinConditionRows::TextOfChild(Owner(), 0)) {
            caption->text = START_CAPTION;
        }
    }
}

void ScoreWinConditionDisplay::UpdateProgress(const WinLoseConditions& currentState) {
    // lastScore starts at 0, when the text already shows the full requirement. With 1000 required,
    // a score of 300 writes "700".
    if (currentState.score == lastScore) {
        return;
    }
    lastScore = currentState.score;
    if (engine::UIText* text = scoreLeftText.Get()) {
        // In 64 bits: a level file may ask for more points than an int can take away from.
        text->text = std::to_string(static_cast<int64_t>(requiredScore) - lastScore);
    }
}

}  // namespace pigmora
