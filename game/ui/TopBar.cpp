#include "game/ui/TopBar.h"

#include <string>

#include "engine/scene/GameObject.h"
#include "game/progress/DailyChallengeManager.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/services/ServicesManager.h"
#include "game/ui/ButtonHelper.h"

namespace pigmora {
namespace {

// Today's login reward or a completed challenge waits to be collected. Only a day already set
// up is asked: the menu's start sets it up.
bool DailyChallengesHaveNewContent() {
    GameState* gameState = Globals::GameState();
    return gameState != nullptr && gameState->dailyChallengeManager &&
           gameState->dailyChallengeManager->dailychallenges &&
           gameState->dailyChallengeManager->HasNewContent();
}

}  // namespace

void TopBar::Initialize() {
    Initialized = true;
    if (engine::ui::Button* announcement = AnnouncementButton.Get()) {
        announcement->SetInteractable(ServicesManager::GetLong("inGameAnnouncementType") != 0);
    }
    dailyPulsing = DailyChallengesHaveNewContent();
    if (engine::ui::Button* daily = DailyChallengeButton.Get()) {
        if (dailyPulsing) {
            ButtonHelper::EnablePulseAnimation(daily);
        } else {
            ButtonHelper::DisablePulseAnimation(daily);
        }
    }
}

void TopBar::HideDailyChallengeFor(const engine::GameObject* view) {
    HideDailyChallenge();
    dailyHiddenFor = view != nullptr ? view->GetComponent<engine::ui::View>() : nullptr;
}

void TopBar::HideDailyChallenge() {
    dailyHiddenFor.Reset();
    if (engine::ui::Button* daily = DailyChallengeButton.Get()) {
        daily->Owner()->SetActive(false);
    }
}

void TopBar::ShowDailyChallenge() {
    dailyHiddenFor.Reset();
    if (engine::ui::Button* daily = DailyChallengeButton.Get()) {
        daily->Owner()->SetActive(true);
    }
}

void TopBar::Update() {
    if (!Initialized) {
        Initialize();
    }
    // Back on a view that has no say about the button (the main menu, the store): it shows.
    if (!dailyHiddenFor.IsNull()) {
        const engine::ui::View* view = dailyHiddenFor.Get();
        if (view == nullptr || !view->IsShown()) {
            ShowDailyChallenge();
        }
    }
    // A collected reward or a completed challenge changes the pulse within a frame.
    if (DailyChallengesHaveNewContent() != dailyPulsing) {
        dailyPulsing = !dailyPulsing;
        if (engine::ui::Button* daily = DailyChallengeButton.Get()) {
            if (dailyPulsing) {
                ButtonHelper::EnablePulseAnimation(daily);
            } else {
                ButtonHelper::DisablePulseAnimation(daily);
            }
        }
    }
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
