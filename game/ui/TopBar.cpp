/*
 * Refreshes the menu's top bar: Initialize sets the state of the two buttons, and Update rewrites
 * the gold text when it changes. Views reach their bar through FindFor and call Initialize
 * themselves; Update does it once if none has.
 */
#include "game/ui/TopBar.h"

#include <string>

#include "engine/scene/GameObject.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/services/ServicesManager.h"
#include "game/ui/ButtonHelper.h"

namespace pigmora {
namespace {

// The daily challenges have nothing new to show until they keep track of what the player has
// seen.
bool DailyChallengesHaveNewContent() {
    return false;
}

}  // namespace

void TopBar::Initialize() {
    Initialized = true;
    if (engine::ui::Button* announcement = AnnouncementButton.Get()) {
        announcement->SetInteractable(ServicesManager::GetLong("inGameAnnouncementType") != 0);
    }
    if (engine::ui::Button* daily = DailyChallengeButton.Get()) {
        if (DailyChallengesHaveNewContent()) {
            ButtonHelper::EnablePulseAnimation(daily);
        } else {
            ButtonHelper::DisablePulseAnimation(daily);
        }
    }
}

void TopBar::HideDailyChallenge() {
    if (engine::ui::Button* daily = DailyChallengeButton.Get()) {
        daily->Owner()->SetActive(false);
    }
}

void TopBar::Update() {
    if (!Initialized) {
        Initialize();
    }
    // Gold is polled, so code that spends or grants it need not tell the bar. The text is assigned
    // only when it differs.
    if (engine::UIText* gold = GoldAmount.Get()) {
        std::string text = std::to_string(Globals::Economy().GetGold());
        if (gold->text != text) {
            gold->text = std::move(text);
        }
    }
}

TopBar* TopBar::FindFor(const engine::GameObject* view) {
    if (view == nullptr) {
        return nullptr;
    }
    // A view without a parent is searched itself, so a bar below a root view is still found.
    const engine::GameObject* parent = view->Parent() != nullptr ? view->Parent() : view;
    return parent->GetComponentInChildren<TopBar>(true);
}

}  // namespace pigmora
