#pragma once
// The rewarded videos as the daily views and the store offer them: whether one is loaded, and
// showing one with what to do once the player has earned its reward. The reward arrives on
// the main thread and only while the component that asked is still there.

#include <functional>

namespace engine {
class Component;
}

namespace pigmora {

class RewardVideos {
  public:
    // The general video (gold for watching).
    static bool IsRewardLoaded();
    static void ShowReward(const engine::Component* owner, std::function<void()> onRewarded);
    // The video that opens or renews a daily-challenge slot.
    static bool IsSlotRewardLoaded();
    static void ShowSlotReward(const engine::Component* owner, std::function<void()> onRewarded);
};

}  // namespace pigmora
