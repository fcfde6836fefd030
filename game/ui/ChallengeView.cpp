/*
 * Draws the daily challenges and lets the player collect a reward or watch a video for another
 * challenge. ChallengeView builds one row per challenge and rebuilds them when the manager's draw
 * count changes. Each ChallengeItemDisplay picks its buttons from the challenge's state and, after
 * a video, changes that state or swaps the challenge, then initialises itself again. ProgressPopup
 * reuses the same row with interaction off and closes itself after a while.
 */
#include "game/ui/ChallengeView.h"

#include <algorithm>
#include <string>

#include "engine/io/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/Popup.h"
#include "engine/ui/UIElement.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/core/ObjectHelpers.h"
#include "game/progress/DailyChallenge.h"
#include "game/progress/DailyChallengeManager.h"
#include "game/progress/DailyReward.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/services/AnalyticsLogger.h"
#include "game/ui/ButtonHelper.h"
#include "game/ui/DailyViews.h"
#include "game/ui/GenericPopup.h"
#include "game/ui/RewardVideos.h"
#include "game/ui/TopBar.h"

namespace pigmora {
namespace {

// The distance between rows at full size, and also the base of the scale in PlaceRow.
constexpr float ITEM_SPACING = 300.0f;
// Shown when nothing can be swapped in, either before the video is offered or after it was
// watched.
constexpr const char* NOTHING_LEFT_TEXT =
    "You've done every challenge there is today. Come back tomorrow for new ones!";

// Looked up afresh on each call, and null while there is no game state, so callers check the
// result.
DailyChallengeManager* Manager() {
    GameState* gameState = Globals::GameState();
    return gameState != nullptr ? gameState->dailyChallengeManager.get() : nullptr;
}

void SetText(const engine::Handle<engine::UIText>& handle, const std::string& text) {
    if (engine::UIText* t = handle.Get()) {
        t->text = text;
    }
}

void SetPulse(const engine::Handle<engine::ui::Button>& handle, bool on) {
    if (engine::ui::Button* b = handle.Get()) {
        if (on) {
            ButtonHelper::EnablePulseAnimation(b);
        } else {
            ButtonHelper::DisablePulseAnimation(b);
        }
    }
}

void ShowButton(const engine::Handle<engine::ui::Button>& handle, bool shown) {
    if (engine::ui::Button* b = handle.Get()) {
        b->Owner()->SetActive(shown);
    }
}

// Rows from the top of the list, centred across it. More slots than the list has room for at
// full size (the configuration allows up to six) are drawn smaller, so every one stays above
// the view's buttons.
void PlaceRow(engine::GameObject* item, size_t row, size_t rows, float listHeight) {
    float spacing = ITEM_SPACING;
    // With a list 1200 high, 6 rows would need 1800, so the spacing becomes 1200 / 6 = 200 and the
    // scale 200 / 300, about 0.67. With 4 rows or fewer they keep spacing 300 and scale 1. A
    // height of 0, used when the list has no UIElement, also means full size.
    if (rows > 0 && listHeight > 0 && ITEM_SPACING * static_cast<float>(rows) > listHeight) {
        spacing = listHeight / static_cast<float>(rows);
    }
    const float scale = spacing / ITEM_SPACING;
    item->SetLocalScale({scale, scale, 1});
    if (engine::ui::UIElement* e = engine::ui::UIElement::Of(item)) {
        e->anchorMin = {0.5f, 1.0f};
        e->anchorMax = {0.5f, 1.0f};
        e->pivot = {0.5f, 1.0f};
        // Measured down from the top edge, hence the minus: row 0 sits at the top, and row 2 at
        // spacing 300 sits at -600.
        e->anchoredPosition = {0.0f, -spacing * static_cast<float>(row)};
        e->ApplyLayout();
    }
}

}  // namespace

// ---- ChallengeItemDisplay ---------------------------------------------------------------------

void ChallengeItemDisplay::Start() {
    if (listenersAdded) {
        return;
    }
    listenersAdded = true;
    // The listeners hold a handle and resolve it at the click, so a click does nothing if the row
    // can no longer be reached.
    engine::Handle<ChallengeItemDisplay> self(this);
    if (engine::ui::Button* b = RewardButton.Get()) {
        b->AddClickListener([self] {
            if (ChallengeItemDisplay* item = self.Get()) {
                item->OnClickReward();
            }
        });
    }
    if (engine::ui::Button* b = TriggerAdButton.Get()) {
        b->AddClickListener([self] {
            if (ChallengeItemDisplay* item = self.Get()) {
                item->HandleAdButtonClicked();
            }
        });
    }
}

// Fills the row for a challenge and can be called again on the same row, as DoHandleReward does
// with the replacement. A null challenge is stored but leaves the row's look untouched, so the
// other methods check for it before they use it.
void ChallengeItemDisplay::Initialize(std::shared_ptr<DailyChallenge> shown,
                                      bool interactionAllowed) {
    challenge = std::move(shown);
    allowInteraction = interactionAllowed;
    if (!challenge) {
        return;
    }
    const std::shared_ptr<DailyReward>& reward = challenge->GetReward();
    SetText(ChallengeTitle, challenge->GetDescription());
    SetText(ProgressText, challenge->GetProgressText());
    SetText(RewardAmount, reward ? std::to_string(reward->GetCount()) : std::string());
    if (engine::GameObject* parent = ChallengeImage.Get()) {
        // Emptied first, or the new image would be added on top of the one from an earlier call.
        ObjectHelpers::ClearAllChildrenFromObject(parent);
        daily_views::AttachChallengeImage(*challenge, parent);
    }
    if (engine::GameObject* parent = RewardImage.Get()) {
        ObjectHelpers::ClearAllChildrenFromObject(parent);
        daily_views::AttachRewardImage(reward.get(), parent);
    }
    // Back to full opacity and no pulse before the state is looked at, so nothing of the previous
    // challenge's look remains.
    daily_views::SetAlpha(Owner(), 1.0f);
    SetPulse(RewardButton, false);
    // Earned is tested first, so a collected challenge that still counts as complete is faded and
    // does not pulse.
    if (challenge->state == DailyChallenge::State::EARNED) {
        FadeCompleted();
    } else if (challenge->IsComplete() && allowInteraction) {
        SetPulse(RewardButton, true);
    }
    if (!allowInteraction) {
        // The progress popup only reports: its buttons are never pressed.
        for (const auto* handle : {&RewardButton, &TriggerAdButton}) {
            if (engine::ui::Button* b = handle->Get()) {
                b->SetInteractable(false);
            }
        }
        return;
    }
    ShowButtons();
}

// Needs a challenge to be set. One that is in progress but not yet complete gets neither button,
// and the video button reads "Unlock" for a locked slot and "New" for a collected one.
void ChallengeItemDisplay::ShowButtons() {
    using State = DailyChallenge::State;
    // Collect only what can be collected; a locked or collected slot offers its video instead.
    ShowButton(RewardButton, challenge->state == State::IN_PROGRESS && challenge->IsComplete());
    ShowButton(TriggerAdButton, challenge->state != State::IN_PROGRESS);
    if (engine::ui::Button* b = TriggerAdButton.Get()) {
        if (auto* label = b->Owner()->GetComponentInChildren<engine::UIText>(true)) {
            label->text = challenge->state == State::LOCKED ? "Unlock" : "New";
        }
    }
}

// The look of a collected slot: half transparent, no pulse, and the video button offered where the
// row may be used.
void ChallengeItemDisplay::FadeCompleted() {
    daily_views::SetAlpha(Owner(), 0.5f);
    SetPulse(RewardButton, false);
    if (allowInteraction) {
        ShowButton(TriggerAdButton, true);
    }
}

void ChallengeItemDisplay::NoFade() {
    daily_views::SetAlpha(Owner(), 1.0f);
    SetPulse(RewardButton, false);
    if (allowInteraction) {
        ShowButton(TriggerAdButton, false);
    }
}

void ChallengeItemDisplay::OnClickReward() {
    // Checked again here although ShowButtons hides the button in these cases: a reward is paid
    // only for a complete challenge that is still in progress, so a second click on a collected
    // one pays nothing.
    if (!allowInteraction || !challenge || !challenge->IsComplete() ||
        challenge->state != DailyChallenge::State::IN_PROGRESS) {
        return;
    }
    // If the reward is not granted, the row stays as it is, and nothing is saved or logged.
    if (!challenge->EarnReward()) {
        return;
    }
    FadeCompleted();
    // Has to follow EarnReward, because it chooses the buttons from the challenge's current state.
    ShowButtons();
    Globals::Save();
    AnalyticsLogger::LogEarnRewardEvent(challenge->GetEventDescription());
}

// Offers a video for a locked or collected slot. The checks run before the offer, so the player is
// not asked to watch when no replacement exists or no video is loaded.
void ChallengeItemDisplay::HandleAdButtonClicked() {
    if (!allowInteraction || !challenge || challenge->state == DailyChallenge::State::IN_PROGRESS) {
        return;
    }
    // A video for a collected slot would pay nothing when there is nothing left to swap in.
    if (challenge->state == DailyChallenge::State::EARNED) {
        // Only a collected slot needs a replacement; a locked one is opened in place and skips
        // this check.
        const DailyChallengeManager* manager = Manager();
        if (manager == nullptr || !manager->CanReplace(challenge)) {
            daily_views::ShowMessage("Get a challenge", NOTHING_LEFT_TEXT, false);
            return;
        }
    }
    if (!RewardVideos::IsSlotRewardLoaded()) {
        daily_views::ShowMessage(
            "Get a challenge",
            "No ad available. If you'd like to get a new challenge make sure you're online.",
            false);
        return;
    }
    engine::Handle<ChallengeItemDisplay> self(this);
    GenericPopup* offer = daily_views::ShowMessage(
        "Get a challenge", "Watch an ad to get a new challenge!", true, [self] {
            if (ChallengeItemDisplay* item = self.Get()) {
                item->UserConfirmShowAd();
            }
        });
    // The offer may fail to open, in which case there is no popup to remember.
    m_uiPopup = offer != nullptr ? offer->Owner() : nullptr;
}

void ChallengeItemDisplay::UserConfirmShowAd() {
    // The offer's OK button closes it.
    m_uiPopup = nullptr;
    engine::Handle<ChallengeItemDisplay> self(this);
    // The reward callback may come long after this call, so it too resolves the row through a
    // handle.
    RewardVideos::ShowSlotReward(this, [self] {
        if (ChallengeItemDisplay* item = self.Get()) {
            item->HandleRewardBasedVideoRewarded();
        }
    });
}

// Only raises a flag. Changing the challenge, redrawing the row and opening the message wait for
// this row's Update, outside the video's callback.
void ChallengeItemDisplay::HandleRewardBasedVideoRewarded() {
    doRewardUpdate = true;
}

void ChallengeItemDisplay::Update() {
    // Reads and clears the flag in one step, so a raised flag is handled once.
    if (doRewardUpdate.exchange(false)) {
        DoHandleReward();
    }
}

// Applies the watched video. A locked challenge goes into progress as it is; a collected one is
// exchanged through the manager, and the replacement is put into progress.
void ChallengeItemDisplay::DoHandleReward() {
    if (!challenge) {
        return;
    }
    NoFade();
    std::shared_ptr<DailyChallenge> now = challenge;
    bool replaced = true;
    if (challenge->state == DailyChallenge::State::LOCKED) {
        challenge->state = DailyChallenge::State::IN_PROGRESS;
    } else if (DailyChallengeManager* manager = Manager()) {
        if (auto next = manager->ReplaceChallenge(challenge)) {
            next->state = DailyChallenge::State::IN_PROGRESS;
            now = next;
        } else {
            // The manager had nothing to swap in, so now still points to the collected challenge
            // and Initialize below draws it faded again.
            replaced = false;
        }
    }
    Initialize(now, true);
    if (replaced) {
        daily_views::ShowMessage("Reward!", "You've unlocked a new challenge for today!", false);
    } else {
        // Every challenge of this difficulty is in today's list already: the slot stays
        // collected rather than offering the same challenge again.
        engine::Debug::LogWarning("Daily challenges: no other challenge to replace '" +
                                  challenge->GetDescription() + "' with");
        daily_views::ShowMessage("Reward!", NOTHING_LEFT_TEXT, false);
    }
    // Saved after the state change, so that an unlocked or replaced challenge is part of what is
    // stored.
    Globals::Save();
}

// ---- ChallengeView ------------------------------------------------------------------------------

void ChallengeView::OnViewShown() {
    AnalyticsLogger::SetScreen("MainMenu", "Challenge");
    SetupChallengeView();
    if (TopBar* bar = TopBar::FindFor(Owner())) {
        bar->Initialize();
        bar->HideDailyChallengeFor(Owner());
    }
    const DailyChallengeManager* manager = Manager();
    // Draws the eye to the daily login only while today's reward has not been accepted; without a
    // manager it stays still.
    SetPulse(DailyLoginButton, manager != nullptr && !manager->AcceptedDailyReward());
}

void ChallengeView::SetupChallengeView() {
    engine::GameObject* list = ChallengeDisplayList.Get();
    if (list == nullptr) {
        return;
    }
    // The rows are rebuilt from nothing each time, so a row keeps no state of its own from one
    // build to the next.
    ObjectHelpers::ClearAllChildrenFromObject(list);
    DailyChallengeManager* manager = Manager();
    if (manager != nullptr) {
        manager->Initialize();  // a menu left open over midnight shows the new day
    }
    const DailyChallengeManager::ChallengeList* challenges =
        manager != nullptr ? manager->GetCurrentChallenges() : nullptr;
    // Read after the manager's Initialize, so a new list drawn there is already counted and Update
    // does not build the same rows a second time. It is also set before the return below, so a
    // missing prototype does not cause a new attempt every frame.
    shownDraws = manager != nullptr ? manager->ListDraws() : 0;
    if (challenges == nullptr || DailyChallengeDisplayPrototype == nullptr) {
        return;
    }
    // Empty slots are left out of the count, as the loop skips them; counting them would shrink
    // the rows without need.
    const size_t rows = static_cast<size_t>(
        std::count_if(challenges->begin(), challenges->end(), [](const auto& c) { return c; }));
    const engine::ui::UIElement* area = engine::ui::UIElement::Of(list);
    const float listHeight = area != nullptr ? area->Size().y : 0.0f;
    size_t row = 0;
    for (const auto& challenge : *challenges) {
        if (!challenge) {
            continue;
        }
        engine::GameObject* item = engine::Instantiate(*DailyChallengeDisplayPrototype, list);
        if (item == nullptr) {
            continue;
        }
        item->SetName(ITEM_NAME + std::to_string(row + 1));
        // The row number advances only for an item that was made, so skipped slots leave no gap in
        // the list.
        PlaceRow(item, row++, rows, listHeight);
        if (auto* display = item->GetComponentInChildren<ChallengeItemDisplay>(true)) {
            display->Initialize(challenge, true);
        }
    }
}

void ChallengeView::Update() {
    const DailyChallengeManager* manager = Manager();
    // Catches a list drawn while the view is open, which OnViewShown alone would miss.
    if (manager != nullptr && manager->ListDraws() != shownDraws) {
        SetupChallengeView();
    }
}

// ---- ProgressPopup ----------------------------------------------------------------------------

void ProgressPopup::Initialize(std::shared_ptr<DailyChallenge> challenge) {
    dailyChallenge = std::move(challenge);
    shownFor = 0.0f;
    // The member has the same name as its type and hides it within this class, so the type has to
    // be written with its namespace.
    if (pigmora::ChallengeItemDisplay* item = ChallengeItemDisplay.Get()) {
        item->Initialize(dailyChallenge, false);
    }
}

void ProgressPopup::Update() {
    auto* popup = Owner()->GetComponentInParent<engine::ui::Popup>();
    // Time counts only while the popup is really showing, so one still waiting in the queue keeps
    // its full time.
    if (popup == nullptr || !popup->IsShowing()) {
        return;
    }
    // Unscaled time, so the popup also closes while the game is paused at time scale 0.
    shownFor += engine::Time::UnscaledDeltaTime();
    if (shownFor >= SHOW_SECONDS) {
        popup->Close();
    }
}

void ProgressPopup::Show(const std::shared_ptr<DailyChallenge>& challenge) {
    // A progress note is optional: if the templates are not ready, it is dropped without a
    // warning.
    if (!AssetLoadHelper::IsBundleReady(AssetLoadHelper::TEMPLATES_BUNDLE)) {
        return;
    }
    engine::ui::Popup* popup = AssetLoadHelper::LoadAndInstantiateUIPopup(
        AssetLoadHelper::TEMPLATES_BUNDLE, TEMPLATE_NAME, POPUP_NAME);
    if (popup == nullptr) {
        return;
    }
    auto* progress = popup->Owner()->GetComponentInChildren<ProgressPopup>(true);
    if (progress == nullptr) {
        engine::Debug::LogError(std::string("The template ") + TEMPLATE_NAME +
                                " has no ProgressPopup");
        popup->Close();
        return;
    }
    progress->Initialize(challenge);
    // Queued instead of shown directly, and filled in beforehand, so it is complete whenever its
    // turn comes.
    engine::ui::PopupManager::Enqueue(popup);
}

}  // namespace pigmora
