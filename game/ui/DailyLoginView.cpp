/*
 * Builds the page of login days that holds today and pays out today's reward when its button is
 * clicked. Showing the view empties the panel, has the manager set up the day, turns the login
 * streak into an index of the schedule and makes the items from a template. An item keeps its own
 * state for drawing, while the manager's accepted flag decides whether a payment may still happen.
 * A click credits the reward, sets that flag, fades the item and then saves.
 */
#include "game/ui/DailyLoginView.h"

#include <algorithm>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/ui/UIElement.h"
#include "game/core/ObjectHelpers.h"
#include "game/progress/DailyChallengeManager.h"
#include "game/progress/DailyReward.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/RewardData.h"
#include "game/services/AnalyticsLogger.h"
#include "game/ui/ButtonHelper.h"
#include "game/ui/DailyViews.h"
#include "game/ui/TopBar.h"

namespace pigmora {
namespace {

using RewardState = DailyLoginItem::DailyLoginRewardState;

// Days in rows of five, left to right from the top; a longer schedule shows the page of three
// rows that holds today.
constexpr size_t COLUMNS = 5;
constexpr size_t DAYS_PER_PAGE = 15;
constexpr float COLUMN_SPACING = 196.0f;
constexpr float ROW_SPACING = 330.0f;

DailyChallengeManager* Manager() {
    GameState* gameState = Globals::GameState();
    return gameState != nullptr ? gameState->dailyChallengeManager.get() : nullptr;
}

// `day` and `count` are relative to the page, and `day` must be below `count` or the row length
// underflows. A short last row is centred: with 7 days, day 5 falls in row 1 with 2 items, so x is
// (0 - 0.5) * 196 = -98 and y is -330.
void PlaceDay(engine::GameObject* item, size_t day, size_t count) {
    item->SetLocalScale({1, 1, 1});
    const size_t row = day / COLUMNS;
    const size_t inRow = std::min(COLUMNS, count - row * COLUMNS);
    const float x = (static_cast<float>(day % COLUMNS) - (static_cast<float>(inRow) - 1) / 2.0f) *
                    COLUMN_SPACING;
    const float y = -ROW_SPACING * static_cast<float>(row);
    if (engine::ui::UIElement* e = engine::ui::UIElement::Of(item)) {
        e->anchorMin = {0.5f, 1.0f};
        e->anchorMax = {0.5f, 1.0f};
        e->pivot = {0.5f, 1.0f};
        e->anchoredPosition = {x, y};
        e->ApplyLayout();
    }
}

}  // namespace

// Both indices count from zero on the whole schedule, not on the page. `acceptedToday` matters
// just for today itself.
RewardState DailyLoginItem::StateOf(size_t day, size_t today, bool acceptedToday) {
    if (day < today) {
        return RewardState::EARNED;
    }
    if (day > today) {
        return RewardState::LOCKED;
    }
    return acceptedToday ? RewardState::EARNED : RewardState::AVAILABLE;
}

void DailyLoginItem::Start() {
    if (listenerAdded) {
        return;
    }
    listenerAdded = true;
    if (engine::ui::Button* b = RewardButton.Get()) {
        // The listener holds a handle instead of `this`, so a click that finds the item gone does
        // nothing.
        b->AddClickListener([self = engine::Handle<DailyLoginItem>(this)] {
            if (DailyLoginItem* item = self.Get()) {
                item->OnClickReward();
            }
        });
    }
}

void DailyLoginItem::Initialize(int32_t dayCount, std::shared_ptr<DailyReward> rewardItem,
                                DailyLoginRewardState dayState, bool isToday) {
    reward = std::move(rewardItem);
    state = dayState;
    if (engine::UIText* label = DayLabel.Get()) {
        label->text = "Day " + std::to_string(dayCount + 1);
    }
    if (engine::UIText* amount = RewardAmount.Get()) {
        amount->text = reward ? std::to_string(reward->GetCount()) : std::string();
    }
    if (engine::GameObject* parent = RewardImage.Get()) {
        ObjectHelpers::ClearAllChildrenFromObject(parent);
        daily_views::AttachRewardImage(reward.get(), parent);
    }
    // Full alpha comes first because FadeCompleted changes it just for locked and earned days; an
    // available item set up again would otherwise keep its old fade.
    daily_views::SetAlpha(Owner(), 1.0f);
    if (state == DailyLoginRewardState::AVAILABLE) {
        if (engine::ui::Button* b = RewardButton.Get()) {
            ButtonHelper::EnablePulseAnimation(b);
        }
    } else {
        FadeCompleted();
    }
    if (engine::GameObject* highlight = Highlight.Get()) {
        highlight->SetActive(isToday);
    }
}

// Reads `state`, so callers set the new state before the call. Besides fading, it stops the pulse
// that Initialize may have started.
void DailyLoginItem::FadeCompleted() {
    if (state == DailyLoginRewardState::LOCKED) {
        daily_views::SetAlpha(Owner(), 0.85f);
    } else if (state == DailyLoginRewardState::EARNED) {
        daily_views::SetAlpha(Owner(), 0.5f);
    }
    if (engine::ui::Button* b = RewardButton.Get()) {
        ButtonHelper::DisablePulseAnimation(b);
    }
}

void DailyLoginItem::OnClickReward() {
    DailyChallengeManager* manager = Manager();
    // The manager's flag is the record of the day: a second view of the same day cannot pay
    // twice.
    if (state != DailyLoginRewardState::AVAILABLE || !reward || manager == nullptr ||
        manager->AcceptedDailyReward()) {
        return;
    }
    reward->EarnReward(Globals::Economy());
    // The flag is set before the save, so credit and flag are both in place when the save runs.
    manager->SetAcceptedDailyReward(true);
    state = DailyLoginRewardState::EARNED;
    FadeCompleted();
    Globals::Save();
    AnalyticsLogger::LogEarnRewardEvent("Daily" + reward->GetEventDescription());
}

void DailyLoginView::OnViewShown() {
    AnalyticsLogger::SetScreen("MainMenu", "LoginRewards");
    SetUpLoginRewards();
    if (TopBar* bar = TopBar::FindFor(Owner())) {
        bar->Initialize();
        bar->HideDailyChallengeFor(Owner());
    }
}

void DailyLoginView::SetUpLoginRewards() {
    engine::GameObject* panel = RewardPanel.Get();
    if (panel == nullptr) {
        return;
    }
    // Emptied before the checks below, so an early return leaves an empty panel instead of old
    // items.
    ObjectHelpers::ClearAllChildrenFromObject(panel);
    DailyChallengeManager* manager = Manager();
    if (manager == nullptr || DailyLoginRewardPrototype == nullptr) {
        return;
    }
    // The day is set up before it is shown (a menu left open over midnight shows the new day).
    manager->Initialize();
    const RewardData::RewardList& rewards = RewardData::GetDailyStreakRewards();
    const std::optional<size_t> today =
        RewardData::DayIndex(manager->GetLoginStreak(), rewards.size());
    // Without an index for this streak there is no today to build a page around, and the panel
    // stays empty.
    if (!today) {
        return;
    }
    // Integer division rounds down to the start of the page: in a schedule of 20 days, today = 17
    // gives first = 15 and end = 20.
    const size_t first = *today / DAYS_PER_PAGE * DAYS_PER_PAGE;
    const size_t end = std::min(rewards.size(), first + DAYS_PER_PAGE);
    for (size_t day = first; day < end; ++day) {
        engine::GameObject* item = engine::Instantiate(*DailyLoginRewardPrototype, panel);
        if (item == nullptr) {
            continue;
        }
        item->SetName(ITEM_NAME + std::to_string(day + 1));
        // Placement takes the index within the page; the name, reward and state use the index in
        // the whole schedule.
        PlaceDay(item, day - first, end - first);
        if (auto* display = item->GetComponentInChildren<DailyLoginItem>(true)) {
            display->Initialize(
                static_cast<int32_t>(day), rewards[day],
                DailyLoginItem::StateOf(day, *today, manager->AcceptedDailyReward()),
                day == *today);
        }
    }
}

}  // namespace pigmora
