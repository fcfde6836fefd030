#include "game/ui/RewardVideos.h"

#include "engine/io/Log.h"

namespace pigmora {

// Without an ad network no video ever loads: the views offer none.
bool RewardVideos::IsRewardLoaded() {
    return false;
}

void RewardVideos::ShowReward(const engine::Component*, std::function<void()>) {
    engine::Debug::LogWarning("No rewarded video to show");
}

bool RewardVideos::IsSlotRewardLoaded() {
    return false;
}

void RewardVideos::ShowSlotReward(const engine::Component*, std::function<void()>) {
    engine::Debug::LogWarning("No rewarded video to show");
}

}  // namespace pigmora
