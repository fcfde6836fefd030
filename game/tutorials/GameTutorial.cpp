/*
 * Shows one menu tutorial step at a time and keeps each tutorial's progress in the saved game.
 * ShowTutorial undoes the previous step, then records the text object, the button and the listener
 * id in static fields, which CleanupMaskAndTriggerButton later uses to put things back. A step has
 * to end through that cleanup, since it is what turns the back button on again. The state methods
 * are independent of the display and do nothing, or return a default, when there is no saved game.
 */
#include "game/tutorials/GameTutorial.h"

#include "engine/render/UI.h"
#include "engine/ui/UISystem.h"
#include "game/progress/Globals.h"

namespace pigmora {
namespace {

// The menus' pulse (the same preset the popups use to draw the eye to a button).
constexpr const char* PULSE_CATEGORY = "Scale";
constexpr const char* PULSE_NAME = "Normal";

void SetPulse(engine::ui::Button* button, bool on) {
    if (on) {
        button->SetIdlePreset(PULSE_CATEGORY, PULSE_NAME);
        button->LoadIdlePreset();
    }
    button->SetIdleLoop(on);
    button->Select();
    button->Deselect();
}

engine::UIText* TextIn(engine::GameObject* object) {
    return object != nullptr ? object->GetComponentInChildren<engine::UIText>(true) : nullptr;
}

}  // namespace

engine::Handle<engine::GameObject> GameTutorial::tutorialText;
engine::Handle<engine::GameObject> GameTutorial::targetButton;
engine::ui::ListenerId GameTutorial::clickListener = 0;

void GameTutorial::InitStateData(const std::string& id) {
    if (GameState* state = Globals::GameState(); state != nullptr) {
        if (!state->tutorialState.contains(id)) {
            state->tutorialState[id] = GameState::TutorialState{State::INACTIVE, 0};
        }
    }
}

GameState::TutorialState GameTutorial::GetState(const std::string& id) {
    if (GameState* state = Globals::GameState(); state != nullptr) {
        auto it = state->tutorialState.find(id);
        if (it != state->tutorialState.end()) {
            return it->second;
        }
    }
    return {};
}

void GameTutorial::StoreState(const std::string& id, State newState, int32_t stage) {
    GameState* state = Globals::GameState();
    if (state == nullptr) {
        return;
    }
    // Replaces state and stage together, so a caller that wants to keep the stage has to pass the
    // old one back in.
    state->tutorialState[id] = GameState::TutorialState{newState, stage};
    Globals::Save();
}

void GameTutorial::ShowTutorial(engine::GameObject* tutorialTextObj,
                                TextScreenPosition textPosition, engine::GameObject* button,
                                engine::TextAlign alignment, const std::string& text,
                                std::function<void()> onClick) {
    // One at a time: whatever an earlier step left is undone first.
    CleanupMaskAndTriggerButton();
    // Must come after the cleanup, which acts on these handles and then resets them; set earlier,
    // the new text would be hidden at once.
    targetButton = button;
    tutorialText = tutorialTextObj;
    if (tutorialTextObj != nullptr) {
        if (engine::UIText* label = TextIn(tutorialTextObj)) {
            label->style.align = alignment;
            label->text = text;
        }
        // Top gives 275, Bottom gives -275 and Middle stays at 0.
        const float y = textPosition == TextScreenPosition::Top      ? TEXT_OFFSET
                        : textPosition == TextScreenPosition::Bottom ? -TEXT_OFFSET
                                                                     : 0.0f;
        tutorialTextObj->SetLocalPosition({0.0f, y, 0.0f});
        tutorialTextObj->SetActive(true);
    }
    if (auto* b = button != nullptr ? button->GetComponent<engine::ui::Button>() : nullptr) {
        SetPulse(b, true);
        // The id is kept because removing the listener needs it; 0 stands for no listener.
        clickListener = b->AddClickListener(std::move(onClick));
    }
    engine::ui::BackButton::SetEnabled(false);
}

void GameTutorial::CleanupMaskAndTriggerButton() {
    engine::ui::BackButton::SetEnabled(true);
    // Text and button are undone independently, so a text object that is already gone does not
    // keep the button from losing its pulse and its listener.
    if (engine::GameObject* text = tutorialText.Get()) {
        if (engine::UIText* label = TextIn(text)) {
            label->text.clear();
        }
        text->SetActive(false);
    }
    if (engine::GameObject* button = targetButton.Get()) {
        if (auto* b = button->GetComponent<engine::ui::Button>()) {
            SetPulse(b, false);
            if (clickListener != 0) {
                b->RemoveClickListener(clickListener);
            }
        }
    }
    tutorialText.Reset();
    targetButton.Reset();
    clickListener = 0;
}

bool GameTutorial::IsShowing() {
    engine::GameObject* text = tutorialText.Get();
    return text != nullptr && text->ActiveInHierarchy();
}

std::string GameTutorial::ShowingText() {
    engine::UIText* label = IsShowing() ? TextIn(tutorialText.Get()) : nullptr;
    return label != nullptr ? label->text : std::string();
}

// Only forgets the handles and the id: unlike the cleanup, it hides no text, removes no listener
// and leaves the back button as it is.
void GameTutorial::Reset() {
    tutorialText.Reset();
    targetButton.Reset();
    clickListener = 0;
}

}  // namespace pigmora
