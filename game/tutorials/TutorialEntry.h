#pragma once
// One in-level tutorial: it watches the field, pauses the game to explain something, and ends
// when the player taps the highlighted spot. The level play controller drives it every frame;
// entries are made afresh for every play of a level.

#include <string>

#include "engine/scene/GameObject.h"
#include "engine/scene/Math.h"
#include "engine/scene/Object.h"
#include "game/tutorials/TutorialBase.h"
#include "game/tutorials/TutorialFactory.h"
#include "game/tutorials/TutorialField.h"

namespace pigmora {

class TutorialEntry : public TutorialBase {
  public:
    enum class CompleteRequirement : int32_t { TAP_HIGHLIGHT = 0 };

    // World units; z is always -1.
    engine::Vector3 highlightLocation{};
    // The hole's radius is sqrt(size * 2000) logical pixels.
    float highlightSize = 5.0f;
    CompleteRequirement completeRequirement = CompleteRequirement::TAP_HIGHLIGHT;
    std::string explanationText;
    // Fired, or found not needed, during this play.
    bool hasTriggered = false;
    bool tutorialActive = false;
    // The highlight in logical screen pixels.
    engine::Vector3 highlightCenter{};
    // Lent by the level play controller while the entry shows; weak, so a scene that went
    // away leaves nothing dangling.
    engine::Handle<engine::GameObject> tutorialText;
    engine::Handle<engine::GameObject> tutorialMask;
    engine::Handle<engine::GameObject> interactionIndicator;
    TutorialFactory::Tutorial id = TutorialFactory::Tutorial::UNKNOWN;

    virtual ~TutorialEntry();

    // At level start: the highlight is placed on the screen.
    void Init();
    virtual bool ShouldTrigger(const TutorialField& field) = 0;
    // Shows the entry. The device back button is off while it shows: the mask covers the
    // pause button too, and a pause opened under the mask could not be left.
    void Trigger(engine::GameObject* text, engine::GameObject* mask, engine::GameObject* indicator);
    // True once, in the frame in which the player's tap inside the hole ends the entry.
    bool IsDone();
    // Hides the entry and reports it complete.
    void EndTutorial();
    // Hides the entry without reporting it done (the level ended while it showed).
    void Hide();
    bool HoleContains(float x, float y) const;
    float HoleRadius() const { return TutorialBase::HoleRadius(highlightSize); }

    // The entry on screen, if any (for the UI dump).
    static const TutorialEntry* Showing() { return showing; }

    // How far the text's centre stands from the hole's, in logical pixels.
    static constexpr float TEXT_GAP = 320.0f;

    // The three highlight points of the catalogue.
    static constexpr engine::Vector3 RIGHT_MIDDLE{5.25f, 4.0f, -1.0f};
    static constexpr engine::Vector3 LEFT_MIDDLE{-4.75f, 4.0f, -1.0f};
    static constexpr engine::Vector3 LOWER_LEFT{-3.75f, -6.0f, -1.0f};

  protected:
    TutorialEntry(TutorialFactory::Tutorial id, engine::Vector3 highlight, std::string text);

  private:
    bool centerReady = false;
    static const TutorialEntry* showing;
};

}  // namespace pigmora
