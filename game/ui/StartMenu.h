#pragma once
// The level start screen: the level's goal (its requirement rows, the star times of a story
// level, the colours that will fall), the start text as a hint, and the home, play, hint and
// power-up buttons. The game is paused while it shows; the layout's play button sends
// "LevelStart".

#include <functional>
#include <optional>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"

namespace pigmora {

class StartMenu : public engine::Component {
  public:
    const engine::Template* matchWinConditionTemplate = nullptr;
    const engine::Template* scoreWinConditionTemplate = nullptr;
    const engine::Template* spawnColorsTemplate = nullptr;
    const engine::Template* starsRequirementsTemplate = nullptr;
    engine::Handle<engine::GameObject> powerupButton;
    engine::Handle<engine::GameObject> hintButton;
    engine::Handle<engine::GameObject> homeButton;
    engine::Handle<engine::GameObject> playButton;
    engine::Handle<engine::GameObject> hintText;
    engine::Handle<engine::GameObject> winConditionsPanel;
    // Lent to the power-up tutorial, which writes into it.
    engine::Handle<engine::GameObject> tutorialText;
    // The screen's title: the level's name.
    engine::Handle<engine::GameObject> levelTitle;

    // The panel's local y as it stands in the layout, recorded at its first showing. Kept
    // apart from the value so that a panel laid out at y 0 is restored too, and recorded anew
    // for each panel the layout builds (a scene load builds a new one at rest).
    static std::optional<float> OriginalWinConditionsY;

    // Asks whether a power-up tutorial or reminder is on screen, given the tutorial text and
    // the power-up button (tests); none asks the tutorial manager.
    using PowerupTutorialCheck =
        std::function<bool(engine::GameObject* tutorialText, engine::GameObject* powerupButton)>;
    static PowerupTutorialCheck powerupTutorialCheck;

    // Called by the layout when the start view is shown, and when its show has finished.
    void ViewShown();
    void ShowFinished();
    void Update() override;
    // Opens the hint: the start text shows, the hint button goes, the goal moves up.
    void ShowHintText();
    void SetupWinConditions(engine::GameObject* container);
    void SetupBlockSpawnColors();
    // Home, play and hint; the power-up button is left as it is.
    void SetButtonsInteractable(bool interactable);
    // Whether the remote list "showTutorialTextLevels" names this story level id.
    static bool doShowTutorialText(int levelId);

    // Back to the start of a run (tests).
    static void Reset();

    // How far the goal moves up to make room for the hint.
    static constexpr float HINT_OFFSET = 200.0f;

  private:
    static engine::Handle<engine::GameObject> recordedPanel;
    // Home, play and hint are held while a power-up tutorial points elsewhere.
    bool heldForTutorial = false;
};

}  // namespace pigmora
