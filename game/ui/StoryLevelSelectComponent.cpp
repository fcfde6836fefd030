/*
 * Builds one page of the story level selection, which holds either a group's level buttons or the
 * single button that unlocks the group. Start picks the page and fetches the list; from then on
 * SetUpPanel rebuilds the panel from pageList and curIndex, whether the view is shown, the list is
 * replaced or the buy popup calls back. Level buttons pass through AddStoryLevel, which decides
 * their state, and CreateButton, which makes them and starts their stars.
 */
#include "game/ui/StoryLevelSelectComponent.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/UIEvents.h"
#include "game/catalogue/LevelGroup.h"
#include "game/catalogue/LevelSelectManager.h"
#include "game/core/ActionHelpers.h"
#include "game/core/ObjectHelpers.h"
#include "game/levels/LevelImpl.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/ServicesManager.h"
#include "game/ui/ButtonHelper.h"
#include "game/ui/BuyPopup.h"
#include "game/ui/LevelButtonGrid.h"
#include "game/ui/Stars.h"
#include "game/ui/TopBar.h"

namespace pigmora {

void StoryLevelSelectComponent::Start() {
    const GameState* gameState = Globals::GameState();
    // Whole-number division gives the page: a storyLevel of 8 opens page 0, 9 opens page 1 and 20
    // opens page 2. This must be set before SetUpPanel reads it.
    curIndex = gameState != nullptr ? gameState->storyLevel / 9 : 0;
    pageList = LevelFactory::GetLevelList();
    SetUpPanel();
}

void StoryLevelSelectComponent::OnViewShown() {
    AnalyticsLogger::SetScreen("MainMenu", "StoryLevels");
    // A power-up chosen earlier is dropped at each showing, so it does not carry over to the level
    // picked next.
    Globals::SetPowerUpToUse(PowerUps::ID::NONE);
    SetUpPanel();
    if (TopBar* topBar = TopBar::FindFor(Owner())) {
        topBar->Initialize();
    }
    // Nothing here marks the announcement as seen, so the event is sent at each showing until its
    // id is recorded.
    if (ServicesManager::GetLong("inGameAnnouncementType") != 0 &&
        !Globals::HasSeenAnnouncement(ServicesManager::GetString("inGameAnnouncementId"))) {
        engine::UIEvents::Send("ShowAnnouncement");
    }
}

// Only the list changes; curIndex keeps its value, so the same page number is shown from the new
// list.
void StoryLevelSelectComponent::SetLevelList(LevelFactory::GroupList list) {
    pageList = std::move(list);
    SetUpPanel();
}

void StoryLevelSelectComponent::SetUpPanel() {
    // Without a list the panel and header stay as they are, whereas a list with no usable entry
    // still goes through StartPage and blanks the header.
    if (!pageList) {
        return;
    }
    // No pages, or a page without a group: an empty selection.
    const auto* entry = StartPage(levelButtonPanel.Get(), leftArrow.Get(), rightArrow.Get());
    if (engine::UIText* header = headerText.Get()) {
        header->text = entry != nullptr ? (*entry)->GroupName() : std::string();
    }
    if (entry == nullptr) {
        return;
    }
    // The copy shares ownership of the group, because the unlock listener below needs it long
    // after this call, when entry may no longer be valid.
    const std::shared_ptr<LevelGroup> group = *entry;
    const auto& levels = group->GetLevels();
    if (levels.empty()) {
        return;
    }
    // The first level speaks for the whole group: if it is null or not a story level, the lock is
    // not checked and the level buttons are built.
    if (levels.front() && levels.front()->LevelType() == LevelInterface::Type::Story &&
        !Globals::Economy().IsUnlockedForAccount(group->GroupId())) {
        engine::GameObject* panel = levelButtonPanel.Get();
        // A locked group whose button cannot be made shows nothing; it never falls through to its
        // levels.
        if (unlockLevelGroupButton == nullptr || panel == nullptr) {
            return;
        }
        engine::GameObject* unlock = engine::Instantiate(*unlockLevelGroupButton, panel);
        if (unlock == nullptr) {
            return;
        }
        LevelButtonGrid::Place(unlock, {0, 0, 0});
        if (engine::GameObject* price = unlock->FindChild("Price")) {
            if (auto* text = price->GetComponentInChildren<engine::UIText>(true)) {
                text->text = std::to_string(Globals::Economy().PurchaseCost(group->GroupId()));
            }
        }
        if (auto* button = unlock->GetComponent<engine::ui::Button>()) {
            // The button is new at each rebuild, so adding a listener cannot double one from
            // before.
            button->AddClickListener(
                [self = engine::Handle<StoryLevelSelectComponent>(this), group] {
                    if (StoryLevelSelectComponent* s = self.Get()) {
                        s->OpenStoryBuyScreen(group);
                    }
                });
        }
        return;
    }
    for (const auto& level : levels) {
        if (level) {
            AddStoryLevel(level);
        }
    }
}

void StoryLevelSelectComponent::AddStoryLevel(const std::shared_ptr<LevelImpl>& level) {
    const GameState* gameState = Globals::GameState();
    const int32_t storyLevel = gameState != nullptr ? gameState->storyLevel : 0;
    auto onClick = ActionHelpers::Curry(&LevelSelectManager::GoToLevel, level);
    const std::string text = GetLevelDisplayName(*level);
    // With storyLevel at 12, ids 0 to 11 are open, 12 is open and pulses, and 13 onwards are
    // disabled. The -1 tells CreateButton to leave the stars alone.
    if (storyLevel < level->LevelId()) {
        if (engine::ui::Button* button = CreateButton(text, -1, std::move(onClick))) {
            button->SetInteractable(false);
        }
        return;
    }
    // A story level without a recorded result counts as 0 stars; -1 remains for other types, which
    // get no star count.
    int stars = -1;
    if (level->LevelType() == LevelInterface::Type::Story) {
        stars = 0;
        if (gameState != nullptr) {
            auto found = gameState->levelStats.find(level->LevelId());
            if (found != gameState->levelStats.end()) {
                stars = found->second.stars;
            }
        }
    }
    engine::ui::Button* button = CreateButton(text, stars, std::move(onClick));
    if (button != nullptr && level->LevelId() == storyLevel) {
        ButtonHelper::EnablePulseAnimation(button);
    }
}

void StoryLevelSelectComponent::OpenStoryBuyScreen(const std::shared_ptr<LevelGroup>& group) {
    // The callback rebuilds the page, so the unlock button gives way to the level buttons once the
    // group is unlocked.
    BuyPopup::Open(group->GroupName(), group->GroupId(),
                   Globals::Economy().PurchaseCost(group->GroupId()), BuyPopup::BuyType::UNLOCK,
                   [self = engine::Handle<StoryLevelSelectComponent>(this)] {
                       if (StoryLevelSelectComponent* s = self.Get()) {
                           s->SetUpPanel();
                       }
                   });
}

std::string StoryLevelSelectComponent::GetLevelDisplayName(const LevelImpl& level) {
    // Ids count from 0 and labels from 1, so id 9 reads "10". Widening before the addition keeps
    // the largest 32-bit id from overflowing.
    return std::to_string(static_cast<int64_t>(level.LevelId()) + 1);
}

engine::ui::Button* StoryLevelSelectComponent::CreateButton(const std::string& text, int stars,
                                                            std::function<void()> onClick) {
    engine::ui::Button* button = LevelButtonGrid::Create(storyLevelButton, levelButtonPanel.Get(),
                                                         "Level" + text, text, std::move(onClick));
    // Zero passes this test, so an open story level without a result is set to the picture of no
    // stars.
    if (button != nullptr && stars >= 0) {
        if (Stars* widget = button->Owner()->GetComponentInChildren<Stars>(true)) {
            widget->AnimateStars(stars, 0.3f);
        }
    }
    return button;
}

}  // namespace pigmora
