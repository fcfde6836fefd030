/*
 * Runs one in-level explanation from its display to the tap that ends it. Trigger takes three
 * scene objects, fills and places them by the highlight and switches the back button off. IsDone
 * then waits for a tap in the hole and hands over to EndTutorial, which hides everything through
 * Hide and logs completion. A static pointer names the entry triggered last, and an entry that
 * hides or dies clears it only while it still points at itself.
 */
#include "game/tutorials/TutorialEntry.h"

#include "engine/render/UI.h"
#include "engine/scene/Camera.h"
#include "engine/ui/UISystem.h"
#include "game/services/AnalyticsLogger.h"
#include "game/tutorials/InteractionIndicator.h"
#include "game/tutorials/TutorialMask.h"

namespace pigmora {

const TutorialEntry* TutorialEntry::showing = nullptr;

TutorialEntry::TutorialEntry(TutorialFactory::Tutorial entryId, engine::Vector3 highlight,
                             std::string text)
    : highlightLocation(highlight), explanationText(std::move(text)), id(entryId) {}

// Destroying an active entry gives the back button back, because Trigger switched it off and Hide
// has not run. The lent scene objects are left as they are.
TutorialEntry::~TutorialEntry() {
    if (tutorialActive) {
        engine::ui::BackButton::SetEnabled(true);
    }
    if (showing == this) {
        showing = nullptr;
    }
}

void TutorialEntry::Init() {
    highlightCenter = CalculateHighlightCenter(highlightLocation);
    centerReady = true;
    hasTriggered = false;
}

void TutorialEntry::Trigger(engine::GameObject* text, engine::GameObject* mask,
                            engine::GameObject* indicator) {
    tutorialActive = true;
    hasTriggered = true;
    // An entry triggered without Init works out its centre here, before the text, mask and
    // indicator are placed by it.
    if (!centerReady) {
        highlightCenter = CalculateHighlightCenter(highlightLocation);
        centerReady = true;
    }
    tutorialText = text;
    tutorialMask = mask;
    interactionIndicator = indicator;
    if (text != nullptr) {
        if (auto* label = text->GetComponentInChildren<engine::UIText>(true)) {
            label->text = explanationText;
        }
        // Beside the hole, never over it: below a hole in the upper half, above one lower down.
        const float offset =
            highlightCenter.y > engine::SCREEN_HEIGHT * 0.5f ? -TEXT_GAP : TEXT_GAP;
        // The text is centred across the screen whatever the hole's x. A hole at exactly half
        // height counts as low, so its text goes 320 above.
        text->SetPosition({engine::SCREEN_WIDTH * 0.5f, highlightCenter.y + offset, 0.0f});
        text->SetActive(true);
    }
    if (mask != nullptr) {
        if (auto* m = mask->GetComponent<TutorialMask>()) {
            m->SetHole({highlightCenter.x, highlightCenter.y}, HoleRadius());
        }
        mask->SetActive(true);
    }
    if (indicator != nullptr) {
        indicator->SetActive(true);
        indicator->SetPosition({highlightCenter.x, highlightCenter.y, 0.0f});
        if (auto* blink = indicator->GetComponent<InteractionIndicator>()) {
            blink->startCountdown(5.0f);
        }
    }
    showing = this;
    engine::ui::BackButton::SetEnabled(false);
    AnalyticsLogger::LogTutorialStarted(TutorialFactory::TutorialName(id));
}

// An inactive entry answers false without testing the touch. On a hit, EndTutorial clears
// tutorialActive, so later calls answer false until the next Trigger.
bool TutorialEntry::IsDone() {
    if (!tutorialActive || !IsTouched(highlightCenter, highlightSize)) {
        return false;
    }
    EndTutorial();
    return true;
}

void TutorialEntry::EndTutorial() {
    Hide();
    AnalyticsLogger::LogTutorialComplete(TutorialFactory::TutorialName(id));
}

void TutorialEntry::Hide() {
    // Tested before the flag is cleared: hiding an entry that is not active must leave the back
    // button's state alone.
    if (tutorialActive) {
        engine::ui::BackButton::SetEnabled(true);
    }
    tutorialActive = false;
    if (engine::GameObject* text = tutorialText.Get()) {
        if (auto* label = text->GetComponentInChildren<engine::UIText>(true)) {
            label->text.clear();
        }
        text->SetActive(false);
    }
    if (engine::GameObject* mask = tutorialMask.Get()) {
        mask->SetActive(false);
    }
    if (engine::GameObject* indicator = interactionIndicator.Get()) {
        indicator->SetActive(false);
    }
    // Another entry may have been triggered since, and its claim on the pointer must survive this
    // call.
    if (showing == this) {
        showing = nullptr;
    }
}

bool TutorialEntry::HoleContains(float x, float y) const {
    return IsInCircle(x, y, highlightCenter, highlightSize);
}

}  // namespace pigmora
