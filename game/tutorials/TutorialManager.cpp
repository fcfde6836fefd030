/*
 * Passes screen events on to the menu tutorials and describes the tutorial on show for the UI
 * dump. The screen calls keep no state and return the tutorial's own answer. The dump callback
 * looks up what is showing each time it runs.
 */
#include "game/tutorials/TutorialManager.h"

#include <cmath>

#include "engine/ui/UIQuery.h"
#include "game/tutorials/GameTutorial.h"
#include "game/tutorials/PowerUpTutorial.h"
#include "game/tutorials/TutorialEntry.h"

namespace pigmora {
namespace {
// Rounds to two decimals in double: 12.346 becomes 1234.6, then 1235, then 12.35.
double Round2(float v) {
    return std::round(static_cast<double>(v) * 100.0) / 100.0;
}
}  // namespace

bool TutorialManager::OnLevelLoad(engine::GameObject* tutorialText,
                                  engine::GameObject* powerupButton) {
    // The order matters: when the power-up tutorial answers true, the reminder is not called at
    // all, so the two cannot both start.
    return PowerUpTutorial::OnLevelLoad(tutorialText, powerupButton) ||
           PowerupReminder::OnLevelLoad(tutorialText, powerupButton);
}

bool TutorialManager::OnPowerupScreenLoad(engine::GameObject* tutorialText,
                                          engine::GameObject* powerupToSelect) {
    return PowerUpTutorial::OnPowerupScreenLoad(tutorialText, powerupToSelect);
}

bool TutorialManager::OnPowerupSelected(engine::GameObject* tutorialText,
                                        engine::GameObject* playFromPowerupButton) {
    return PowerUpTutorial::OnPowerupSelected(tutorialText, playFromPowerupButton);
}

void TutorialManager::InstallDump() {
    engine::ui::UIQuery::SetDescriber("tutorial", []() -> nlohmann::ordered_json {
        // An in-level entry takes precedence over a menu tutorial. With neither showing, the
        // description is null.
        if (const TutorialEntry* entry = TutorialEntry::Showing()) {
            return {{"text", entry->explanationText},
                    {"hole",
                     {{"x", Round2(entry->highlightCenter.x)},
                      {"y", Round2(entry->highlightCenter.y)},
                      {"r", Round2(entry->HoleRadius())}}}};
        }
        if (GameTutorial::IsShowing()) {
            nlohmann::ordered_json out{{"text", GameTutorial::ShowingText()}};
            // The button key is left out when the target no longer exists; the text is still
            // reported.
            if (engine::GameObject* button = GameTutorial::targetButton.Get()) {
                out["button"] = engine::ui::UIQuery::PathOf(button);
            }
            return out;
        }
        return nullptr;
    });
}

}  // namespace pigmora
