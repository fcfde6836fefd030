/*
 * Shows the special modes page by page, with one button for each level of the current mode. Start
 * loads the pages; SetUpPanel draws the current one and runs again on each showing and from the
 * purchase callback, so the locks follow what the economy reports at that moment. An unlocked
 * button starts its level; a locked one is disabled and its lock opens the buy popup. Label,
 * unlock id and popup text all derive from LayoutText.
 */
#include "game/ui/LeaderboardLevelSelectComponent.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "game/catalogue/LevelGroup.h"
#include "game/catalogue/LevelSelectManager.h"
#include "game/core/ActionHelpers.h"
#include "game/core/ObjectHelpers.h"
#include "game/levels/LevelImpl.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/ServicesManager.h"
#include "game/ui/BuyPopup.h"
#include "game/ui/LeaderboardsView.h"
#include "game/ui/LevelButtonGrid.h"
#include "game/ui/TopBar.h"

namespace pigmora {
namespace {

std::string LayoutText(LevelInterface::SuckerLayout layout) {
    using L = LevelInterface::SuckerLayout;
    // There is no default case: a value outside the six drops to the empty string below, which
    // GetLevelDisplayName turns into "?".
    switch (layout) {
        case L::EIGHT:
            return "8";
        case L::SIX:
            return "6";
        case L::FOUR:
            return "4";
        case L::THREE_L:
            return "3L";
        case L::THREE_R:
            return "3R";
        case L::TWO:
            return "2";
    }
    return {};
}

}  // namespace

void LeaderboardLevelSelectComponent::Start() {
    // The page index and the list are set first because SetUpPanel draws from them.
    curIndex = 0;
    pageList = LevelFactory::GetSpecialModeLevels();
    SetUpPanel();
}

void LeaderboardLevelSelectComponent::OnViewShown() {
    AnalyticsLogger::SetScreen("MainMenu", "LeaderboardLevels");
    // Drops a power-up chosen earlier, so that it is not still set when a level is started from
    // here.
    Globals::SetPowerUpToUse(PowerUps::ID::NONE);
    SetUpPanel();
    if (TopBar* topBar = TopBar::FindFor(Owner())) {
        topBar->Initialize();
    }
}

void LeaderboardLevelSelectComponent::SetUpPanel() {
    if (!pageList) {
        return;
    }
    const auto* entry = StartPage(levelButtonPanel.Get(), leftArrow.Get(), rightArrow.Get());
    if (engine::UIText* header = headerText.Get()) {
        header->text = entry != nullptr ? (*entry)->GroupName() : std::string();
    }
    if (entry == nullptr) {
        return;
    }
    for (const auto& level : (*entry)->GetLevels()) {
        if (level) {
            AddChallengeLevel(level);
        }
    }
}

std::string LeaderboardLevelSelectComponent::GetLevelDisplayName(const LevelImpl& level) {
    std::string text = LayoutText(level.Layout());
    return text.empty() ? "?" : text;
}

// The id contains the button's label, so changing a string in LayoutText changes the id that is
// looked up and sold, not just the text on screen.
std::string LeaderboardLevelSelectComponent::UnlockIdOf(const LevelImpl& level) {
    return std::string(LevelTypeName(level.LevelType())) + GetLevelDisplayName(level);
}

std::string LeaderboardLevelSelectComponent::ToUnlockName(const LevelImpl& level) {
    return std::string(LevelTypeName(level.LevelType())) + " with " + LayoutText(level.Layout()) +
           " suckers";
}

void LeaderboardLevelSelectComponent::AddChallengeLevel(const std::shared_ptr<LevelImpl>& level) {
    const std::string unlockId = UnlockIdOf(*level);
    engine::ui::Button* button = CreateButton(
        GetLevelDisplayName(*level), ActionHelpers::Curry(&LevelSelectManager::GoToLevel, level));
    if (button == nullptr || Globals::Economy().IsUnlockedForAccount(unlockId)) {
        return;
    }
    button->SetInteractable(false);
    engine::GameObject* object = button->Owner();
    // The second child is taken to be the lock; without one the button simply stays disabled.
    if (object->ChildCount() < 2) {
        return;
    }
    engine::GameObject* lock = object->GetChild(1);
    lock->SetActive(true);
    if (auto* lockButton = lock->GetComponent<engine::ui::Button>()) {
        // The handle yields null once this component is gone, and the click then does nothing. The
        // level is captured as a shared pointer, so it lives at least as long as the listener.
        lockButton->AddClickListener(
            [self = engine::Handle<LeaderboardLevelSelectComponent>(this), level] {
                if (LeaderboardLevelSelectComponent* s = self.Get()) {
                    s->OpenChallengeBuyScreen(level);
                }
            });
    }
}

void LeaderboardLevelSelectComponent::OpenChallengeBuyScreen(
    const std::shared_ptr<LevelImpl>& level) {
    const std::string unlockId = UnlockIdOf(*level);
    // The callback redraws the page, so AddChallengeLevel asks the economy again and a level that
    // is now unlocked gets a plain button.
    BuyPopup::Open(ToUnlockName(*level), unlockId, Globals::Economy().PurchaseCost(unlockId),
                   BuyPopup::BuyType::UNLOCK,
                   [self = engine::Handle<LeaderboardLevelSelectComponent>(this)] {
                       if (LeaderboardLevelSelectComponent* s = self.Get()) {
                           s->SetUpPanel();
                       }
                   });
}

void LeaderboardLevelSelectComponent::ShowLeaderboards() {
    LeaderboardsView::Open();
}

engine::ui::Button* LeaderboardLevelSelectComponent::CreateButton(const std::string& text,
                                                                  std::function<void()> onClick) {
    return LevelButtonGrid::Create(levelSelectButton, levelButtonPanel.Get(), "Layout" + text, text,
                                   std::move(onClick));
}

}  // namespace pigmora
