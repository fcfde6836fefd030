/*
 * Runs the offer, the video and the payment as a chain of callbacks. Confirming the offer asks for
 * the video, its reward only raises a flag, and the next Update takes the flag down and credits
 * the gold. The stored completion is shared by both popups and the failure path.
 */
#include "game/ui/RewardVideoPopupManager.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/io/Log.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/services/ServicesManager.h"
#include "game/ui/DailyViews.h"
#include "game/ui/RewardVideos.h"

namespace pigmora {

int32_t RewardVideoPopupManager::GoldAmount() {
    const int64_t configured = ServicesManager::GetLong("rewardAdGoldAmount");
    if (configured < 0) {
        engine::Debug::LogWarning("rewardAdGoldAmount " + std::to_string(configured) +
                                  " is negative; a video pays " +
                                  std::to_string(DEFAULT_GOLD_AMOUNT) + " gold");
        return DEFAULT_GOLD_AMOUNT;
    }
    // Capped while still 64-bit, since a plain cast could wrap: 3000000000 becomes 2147483647.
    // Zero passes through and is turned away in DoRewardUpdate.
    return static_cast<int32_t>(std::min<int64_t>(configured, std::numeric_limits<int32_t>::max()));
}

void RewardVideoPopupManager::HandleAdButtonClicked(std::function<void()> callback) {
    completeCallback = std::move(callback);
    // A handle instead of a bare this, because the popup may outlive the component; the callback
    // then finds null and does nothing.
    engine::Handle<RewardVideoPopupManager> self(this);
    daily_views::ShowMessage(
        "Reward Video", "Watch an ad to earn " + std::to_string(GoldAmount()) + " gold!", true,
        [self] {
            if (RewardVideoPopupManager* manager = self.Get()) {
                manager->UserConfirmShowAd();
            }
        },
        completeCallback);
}

void RewardVideoPopupManager::UserConfirmShowAd() {
    engine::Handle<RewardVideoPopupManager> self(this);
    RewardVideos::ShowReward(this, [self] {
        if (RewardVideoPopupManager* manager = self.Get()) {
            manager->HandleRewardBasedVideoRewarded();
        }
    });
}

void RewardVideoPopupManager::HandleRewardBasedVideoRewarded() {
    doRewardUpdate = true;
}

void RewardVideoPopupManager::Update() {
    // Reads and clears in one atomic step, so one raised flag pays once and a reward arriving just
    // afterwards waits for the next frame.
    if (doRewardUpdate.exchange(false)) {
        DoRewardUpdate();
    }
}

void RewardVideoPopupManager::DoRewardUpdate() {
    // Read once, so the amount credited and the amount announced agree.
    const int32_t amount = GoldAmount();
    // Only gold that arrived is announced.
    if (amount == 0 || !Globals::Economy().ModifyGold(amount)) {
        engine::Debug::LogWarning("The video's gold was not credited");
        // No popup will close on this path, so the completion is called directly.
        if (completeCallback) {
            completeCallback();
        }
        return;
    }
    daily_views::ShowMessage(
        "Reward!", "You've earned " + std::to_string(amount) + " gold from watching the ad!", false,
        {}, completeCallback);
}

}  // namespace pigmora
