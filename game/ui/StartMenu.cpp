/*
 * Fills the level start screen from Globals::currentLevel and holds its buttons back while a
 * power-up tutorial is up. ViewShown does the filling, with game time stopped; ShowFinished then
 * asks about the tutorial, and Update gives the buttons back once the tutorial's text is gone. The
 * goal panel's resting height lives in statics, because the hint moves the panel relative to where
 * it stands and each showing must begin from the same place.
 */
#include "game/ui/StartMenu.h"

#include <string>
#include <string_view>

#include "engine/render/UI.h"
#include "engine/scene/Time.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIElement.h"
#include "game/assets/CubeAssets.h"
#include "game/core/Constants.h"
#include "game/core/MusicSwitch.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelInterface.h"
#include "game/progress/Globals.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/ServicesManager.h"
#include "game/tutorials/GameTutorial.h"
#include "game/tutorials/TutorialManager.h"
#include "game/ui/LevelStartBlockSpawnDisplay.h"
#include "game/ui/WinConditionRows.h"

namespace pigmora {
namespace {

// Space between the goal's rows.
constexpr float ROW_SPACING = 8.0f;

// A missing object, or one without a Selectable, is passed over, so a layout may leave a button
// out.
void SetInteractable(engine::GameObject* object, bool interactable) {
    if (object == nullptr) {
        return;
    }
    if (auto* button = object->GetComponent<engine::ui::Selectable>()) {
        button->SetInteractable(interactable);
    }
}

void SetText(engine::GameObject* object, const std::string& value) {
    if (object == nullptr) {
        return;
    }
    if (auto* text = object->GetComponentInChildren<engine::UIText>(true)) {
        text->text = value;
    }
}

// "Level 3" for a story level, the mode's name for the others.
std::string TitleOf(const LevelImpl& level) {
    if (level.LevelType() == LevelInterface::Type::Story) {
        return "Level " + level.GetDisplayString();
    }
    const std::string_view mode = SpecialModeTitle(level.LevelType());
    return mode.empty() ? level.GetDisplayString() : std::string(mode);
}

// The result is a view into the caller's text and must not outlive it. For " 12 " first is 1 and
// the last match is 2, so two characters are kept; text of blanks alone gives an empty view.
std::string_view Trim(std::string_view s) {
    constexpr std::string_view SPACE = " \t\r\n\f\v";
    const size_t first = s.find_first_not_of(SPACE);
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(SPACE) - first + 1);
}

}  // namespace

std::optional<float> StartMenu::OriginalWinConditionsY;
StartMenu::PowerupTutorialCheck StartMenu::powerupTutorialCheck;
engine::Handle<engine::GameObject> StartMenu::recordedPanel;

void StartMenu::Reset() {
    OriginalWinConditionsY.reset();
    recordedPanel.Reset();
    powerupTutorialCheck = nullptr;
}

void StartMenu::ViewShown() {
    CubeAssets::Initialize();
    SuckerAssets::Initialize();
    Constants::Init();
    MusicSwitch::SetState(MusicState::MENU);
    AnalyticsLogger::SetScreen("InLevel", "StartInfo");
    engine::Time::SetTimeScale(0.0f);
    // This copy keeps the level alive for the whole method, while SetupWinConditions and
    // SetupBlockSpawnColors read Globals::currentLevel again for themselves.
    const std::shared_ptr<LevelImpl> level = Globals::currentLevel;
    const bool story = level && level->LevelType() == LevelInterface::Type::Story;
    // Power-ups are for story levels only.
    SetInteractable(powerupButton.Get(), story);
    // Without a start text the hint is set to an empty string, so an earlier level's text does not
    // stay behind.
    SetText(hintText.Get(), level && level->StartText() ? *level->StartText() : std::string());
    SetText(levelTitle.Get(), level ? TitleOf(*level) : std::string());
    // The panel is put back where the layout placed it before the hint may move it.
    if (engine::GameObject* panel = winConditionsPanel.Get()) {
        // Without this step the offsets would add up: a panel laid out at y 50 would stand at 250
        // after one hint and at 450 after the next. The recorded y counts only for the panel it
        // was taken from; any other panel is recorded afresh.
        engine::Vector3 p = panel->LocalPosition();
        if (OriginalWinConditionsY && recordedPanel == panel) {
            panel->SetLocalPosition({p.x, *OriginalWinConditionsY, p.z});
        } else {
            OriginalWinConditionsY = p.y;
            recordedPanel = panel;
        }
    }
    // The hint opens by itself for special modes and for the story levels remote configuration
    // names.
    if (!story || (level && doShowTutorialText(level->LevelId()))) {
        // With no level at all, story is false too, so the hint also opens then. This has to
        // follow the restoring above, which would otherwise undo the move.
        ShowHintText();
    } else {
        if (engine::GameObject* hint = hintText.Get()) {
            hint->SetActive(false);
        }
        if (engine::GameObject* button = hintButton.Get()) {
            button->SetActive(true);
        }
    }
    // Old rows go at once: the new rows go into the same panel in this frame.
    if (engine::GameObject* panel = winConditionsPanel.Get()) {
        // The loop ends only because DestroyImmediate lowers ChildCount at once; a deferred
        // destroy would keep it spinning.
        while (panel->ChildCount() > 0) {
            engine::DestroyImmediate(panel->GetChild(panel->ChildCount() - 1));
        }
    }
    // Survivor and Time Attack have no requirement to show.
    if (level && (story || level->LevelType() == LevelInterface::Type::TimeChallenge)) {
        SetupWinConditions(winConditionsPanel.Get());
    }
    // The colour row is added for all modes and after the requirement rows. Stacking comes last so
    // that it takes in every row.
    SetupBlockSpawnColors();
    WinConditionRows::StackFromTop(winConditionsPanel.Get(), ROW_SPACING);
}

void StartMenu::ShowFinished() {
    const bool tutorialShown =
        powerupTutorialCheck
            ? powerupTutorialCheck(tutorialText.Get(), powerupButton.Get())
            : TutorialManager::OnLevelLoad(tutorialText.Get(), powerupButton.Get());
    SetButtonsInteractable(!tutorialShown);
    // Only the tutorial manager's answer sets the hold, since Update releases it by watching
    // GameTutorial. With a substitute check that returns true, the buttons stay disabled until
    // SetButtonsInteractable(true) is called.
    heldForTutorial = tutorialShown && !powerupTutorialCheck;
}

void StartMenu::Update() {
    // The buttons come back once the tutorial's text has gone (its button was pressed).
    if (heldForTutorial && !GameTutorial::IsShowing()) {
        // Clearing the flag first makes the release happen once; later frames leave the buttons to
        // whoever sets them.
        heldForTutorial = false;
        SetButtonsInteractable(true);
    }
}

void StartMenu::ShowHintText() {
    if (engine::GameObject* hint = hintText.Get()) {
        hint->SetActive(true);
    }
    if (engine::GameObject* button = hintButton.Get()) {
        button->SetActive(false);
    }
    // The move is relative, so a second call without ViewShown in between raises the panel by
    // another HINT_OFFSET.
    if (engine::GameObject* panel = winConditionsPanel.Get()) {
        engine::Vector3 p = panel->LocalPosition();
        panel->SetLocalPosition({p.x, p.y + HINT_OFFSET, p.z});
    }
}

void StartMenu::SetupWinConditions(engine::GameObject* container) {
    if (!Globals::currentLevel) {
        return;
    }
    WinConditionRows::Build(
        container, *Globals::currentLevel,
        {matchWinConditionTemplate, scoreWinConditionTemplate, starsRequirementsTemplate}, false,
        nullptr);
}

void StartMenu::SetupBlockSpawnColors() {
    engine::GameObject* panel = winConditionsPanel.Get();
    if (panel == nullptr || spawnColorsTemplate == nullptr || !Globals::currentLevel) {
        return;
    }
    engine::GameObject* row = engine::Instantiate(*spawnColorsTemplate, panel);
    if (row == nullptr) {
        return;
    }
    row->SetLocalScale({1.0f, 1.0f, 1.0f});
    auto* display = row->GetComponentInChildren<LevelStartBlockSpawnDisplay>(true);
    const ColorArrayRef& colors = Globals::currentLevel->ValidSpawnColors();
    // A level without a colour list leaves the row as its template made it.
    if (display != nullptr && colors) {
        display->Initialize(*colors);
    }
}

void StartMenu::SetButtonsInteractable(bool interactable) {
    SetInteractable(homeButton.Get(), interactable);
    SetInteractable(playButton.Get(), interactable);
    SetInteractable(hintButton.Get(), interactable);
}

// Entries are compared as whole text after trimming. For "3, 12,40" and level 12, the second entry
// trims to "12" and matches, while level 1 matches nothing. An empty list yields one blank entry,
// which equals no number.
bool StartMenu::doShowTutorialText(int levelId) {
    const std::string list = ServicesManager::GetString("showTutorialTextLevels");
    const std::string id = std::to_string(levelId);
    std::string_view rest = list;
    while (true) {
        const size_t comma = rest.find(',');
        if (Trim(rest.substr(0, comma)) == id) {
            return true;
        }
        // This test must come before the prefix is removed: npos + 1 wraps to 0, which would
        // remove nothing and repeat the last entry for ever.
        if (comma == std::string_view::npos) {
            return false;
        }
        rest.remove_prefix(comma + 1);
    }
}

}  // namespace pigmora
