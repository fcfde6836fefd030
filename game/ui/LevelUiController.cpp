/*
 * Keeps the HUD in step with the running level. Start subscribes to the score, state and time
 * events and fills the HUD once; the set-up event or ViewShown fills it again for
 * Globals::currentLevel. SetupWinConditions rebuilds the requirement rows and two parallel lists:
 * handles that tell whether a row still exists, and interface pointers that refresh it without a
 * cast on each update. OnDestroy has to undo the subscriptions, since they are bound to this
 * object.
 */
#include "game/ui/LevelUiController.h"

#include "game/core/MyEventSystem.h"
#include "game/core/ObjectHelpers.h"
#include "game/levels/LevelImpl.h"
#include "game/progress/Globals.h"
#include "game/ui/IWinConditionDisplay.h"
#include "game/ui/WinConditionRows.h"

namespace pigmora {
namespace {

// Space between the HUD's requirement displays.
constexpr float DISPLAY_SPACING = 24.0f;

}  // namespace

void LevelUiController::Start() {
    MyEventSystem::OnScore.Subscribe(ScoreAction::Of<&LevelUiController::OnScore>(this));
    MyEventSystem::OnStateChanged.Subscribe(
        StateChangedAction::Of<&LevelUiController::OnStateChanged>(this));
    MyEventSystem::OnTimeChange.Subscribe(
        TimeChangeAction::Of<&LevelUiController::OnTimeChange>(this));
    subscribed = true;
    setupListener = engine::UIEvents::AddListener(
        SETUP_EVENT, [this](const engine::UIEvent& event) { SetupLevelUi(event.message); });
    ViewShown();
}

void LevelUiController::OnDestroy() {
    if (subscribed) {
        MyEventSystem::OnScore.Unsubscribe(ScoreAction::Of<&LevelUiController::OnScore>(this));
        MyEventSystem::OnStateChanged.Unsubscribe(
            StateChangedAction::Of<&LevelUiController::OnStateChanged>(this));
        MyEventSystem::OnTimeChange.Unsubscribe(
            TimeChangeAction::Of<&LevelUiController::OnTimeChange>(this));
        // Clearing the flag here and the listener id below makes a second call do nothing.
        subscribed = false;
    }
    if (setupListener != 0) {
        engine::UIEvents::RemoveListener(setupListener);
        setupListener = 0;
    }
}

void LevelUiController::ViewShown() {
    if (engine::UIText* score = scoreText.Get()) {
        score->text = "0";
    }
    SetupWinConditions(winConditionsContainer.Get(), true);
    if (engine::UIText* name = levelName.Get(); name != nullptr && Globals::currentLevel) {
        name->text = Globals::currentLevel->GetDisplayString();
    }
}

void LevelUiController::SetupLevelUi(const std::string&) {
    ViewShown();
}

void LevelUiController::SetupWinConditions(engine::GameObject* container, bool inLevel) {
    // Rows and lists are emptied before the level check, so without a current level the HUD shows
    // no requirements and no old pointer is left to visit.
    ObjectHelpers::ClearAllChildrenFromObject(container);
    winConditionDisplays.clear();
    displayInterfaces.clear();
    if (container == nullptr || !Globals::currentLevel) {
        return;
    }
    WinConditionRows::Build(container, *Globals::currentLevel,
                            {matchWinConditionTemplate, scoreWinConditionTemplate, nullptr},
                            inLevel, &winConditionDisplays);
    displayInterfaces.clear();
    for (const auto& handle : winConditionDisplays) {
        // A component without the interface gives a null entry, which is kept so that index i
        // means the same row in both lists.
        displayInterfaces.push_back(dynamic_cast<IWinConditionDisplay*>(handle.Get()));
    }
    WinConditionRows::LineUp(container, DISPLAY_SPACING);
}

void LevelUiController::OnScore(int score) {
    if (engine::UIText* text = scoreText.Get()) {
        text->text = std::to_string(score);
    }
}

void LevelUiController::OnTimeChange(int timeValue) {
    // Repeated values stop here, before a string is built: after 42, a second 42 changes nothing
    // and 41 rewrites the text.
    if (timeValue == lastTime) {
        return;
    }
    lastTime = timeValue;
    if (engine::UIText* text = time.Get()) {
        text->text = std::to_string(timeValue);
    }
}

template <typename F>
void LevelUiController::ForEachDisplay(F visit) const {
    for (size_t i = 0; i < winConditionDisplays.size() && i < displayInterfaces.size(); ++i) {
        // The handle is asked first: once a row is destroyed it gives null, and the raw pointer
        // beside it must not be used.
        if (winConditionDisplays[i].Get() != nullptr && displayInterfaces[i] != nullptr) {
            visit(*displayInterfaces[i]);
        }
    }
}

// Every frame of a level: the displays are visited in place, without a list of their own.
void LevelUiController::OnStateChanged(WinLoseConditions& currentState) {
    ForEachDisplay([&](IWinConditionDisplay& display) { display.UpdateProgress(currentState); });
}

// The pointers are good only while the rows live, and the next SetupWinConditions clears those, so
// callers should not keep the list.
std::vector<IWinConditionDisplay*> LevelUiController::Displays() const {
    std::vector<IWinConditionDisplay*> out;
    ForEachDisplay([&](IWinConditionDisplay& display) { out.push_back(&display); });
    return out;
}

}  // namespace pigmora
