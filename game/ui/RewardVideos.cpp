#include "game/ui/RewardVideos.h"

#include <utility>

#include "engine/io/Log.h"
#include "game/services/AdManager.h"

namespace pigmora {
namespace {

// The reward reaches `onRewarded` only while `owner` is there: a rebuilt list item or a closed
// popup is gone by the time a video ends.
RewardCallback ForOwner(const engine::Component* owner, std::function<void()> onRewarded) {
    return AdManager::Bound(owner, [onRewarded = std::move(onRewarded)](const sdk::AdReward&) {
        if (onRewarded) {
            onRewarded();
        }
    });
}

}  // namespace

bool RewardVideos::IsRewardLoaded() {
    return AdManager::IsRewardLoaded();
}

void RewardVideos::ShowReward(const engine::Component* owner, std::function<void()> onRewarded) {
    if (!AdManager::IsRewardLoaded()) {
        engine::Debug::LogWarning("No rewarded video to show");
        return;
    }
    AdManager::ShowReward(ForOwner(owner, std::move(onRewarded)));
}

bool RewardVideos::IsSlotRewardLoaded() {
    return AdManager::IsSlotRewardLoaded();
}

void RewardVideos::ShowSlotReward(const engine::Component* owner,
                                  std::function<void()> onRewarded) {
    if (!AdManager::IsSlotRewardLoaded()) {
        engine::Debug::LogWarning("No rewarded video to show");
        return;
    }
    AdManager::ShowSlotReward(ForOwner(owner, std::move(onRewarded)));
}

}  // namespace pigmora
