#pragma once
// Gold for watching a video, offered by the store and the purchase popup: an offer popup that
// names the amount, the video, then the gold credited once and a popup that says so. The
// caller's completion runs when the offer closes and again when the reward popup closes, so
// callers refresh idempotently. The video's reward is taken up in the next frame on the main
// thread, and only while this component is still there.

#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/scene/Component.h"

namespace pigmora {

class RewardVideoPopupManager : public engine::Component {
  public:
    // What a negative configured amount becomes (it would take gold away).
    static constexpr int32_t DEFAULT_GOLD_AMOUNT = 10;

    void HandleAdButtonClicked(std::function<void()> completeCallback);
    void UserConfirmShowAd();
    void HandleRewardBasedVideoRewarded();
    void DoRewardUpdate();

    void Update() override;

    // "rewardAdGoldAmount", with a negative value replaced (and logged).
    static int32_t GoldAmount();

  private:
    std::function<void()> completeCallback;
    // Set by the video's reward, taken up by the next frame.
    std::atomic<bool> doRewardUpdate{false};
};

}  // namespace pigmora
