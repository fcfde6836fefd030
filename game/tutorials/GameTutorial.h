#pragma once
// Menu tutorials: a text at the top, middle or bottom of a menu screen and one pulsing button
// that gets one extra click action; the device back button is off meanwhile. Their progress
// is kept in the saved game under the tutorial's id. The objects are remembered by weak
// handles, so a screen that went away with its scene is simply skipped.

#include <functional>
#include <string>

#include "engine/render/DrawList.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "game/progress/GameState.h"
#include "game/tutorials/TutorialBase.h"

namespace pigmora {

class GameTutorial : public TutorialBase {
  public:
    enum class TextScreenPosition : int32_t { Top = 0, Middle = 1, Bottom = 2 };
    using State = GameState::TutorialState::State;

    // Where the text object stands for each position (local, relative to its parent).
    static constexpr float TEXT_OFFSET = 275.0f;

    static engine::Handle<engine::GameObject> tutorialText;
    static engine::Handle<engine::GameObject> targetButton;
    static engine::ui::ListenerId clickListener;

    // Adds {INACTIVE, 0} for an id not yet in the saved game.
    static void InitStateData(const std::string& id);
    // The stored state of an id ({UNKNOWN, 0} without a saved game).
    static GameState::TutorialState GetState(const std::string& id);
    // Stores the state and saves the progress at once, so a quit right after cannot undo it.
    static void StoreState(const std::string& id, State state, int32_t stage);

    static void ShowTutorial(engine::GameObject* tutorialTextObj, TextScreenPosition textPosition,
                             engine::GameObject* button, engine::TextAlign alignment,
                             const std::string& text, std::function<void()> onClick);
    static void CleanupMaskAndTriggerButton();

    // A menu tutorial is on screen (its text object still exists and shows).
    static bool IsShowing();
    static std::string ShowingText();

    // Back to nothing shown (tests, a new run).
    static void Reset();
};

}  // namespace pigmora
