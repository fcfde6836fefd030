#pragma once
// Advertising: one interstitial shown between levels, and two rewarded-video placements — the
// general one (gold for watching; the store and purchase popup offer it) and the one that
// opens daily-challenge slots. Each placement keeps an ad loaded: it requests one at start, a
// new one after every close, and after a failed load retries with a growing delay
// (ExponentialBackoff). Ad unit ids come from remote configuration and are taken up again on
// every config-loaded event.
//
// Views ask IsRewardLoaded() / IsSlotRewardLoaded() to enable their video buttons, and offer a
// video with ShowReward / ShowSlotReward. The reward callback runs on the main thread, at most
// once per shown video, and only if the viewer earned the reward; a callback bound to a
// component (Bound) is dropped when that component is gone by then:
//
//   AdManager::ShowReward(AdManager::Bound(this, [this](const sdk::AdReward&) { Credit(); }));
//
// The ad network's callbacks arrive on its own thread; they are handed to the main thread
// through the completion queue and change nothing before that.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/Object.h"
#include "sdk/Ads.h"

namespace engine {
class Component;
}

namespace pigmora {

class ExponentialBackoff;

using RewardCallback = std::function<void(const sdk::AdReward& reward)>;

// The ad placements by the names the event log and `--ads` use.
enum class AdPlacement { INTERSTITIAL, REWARD, SLOT_REWARD };
std::string_view AdPlacementName(AdPlacement placement);

class VideoAdController {
  public:
    explicit VideoAdController(AdPlacement placement);
    ~VideoAdController();
    VideoAdController(const VideoAdController&) = delete;
    VideoAdController& operator=(const VideoAdController&) = delete;

    // Takes an ad unit id; stops a pending retry (the retry count starts again).
    void Initialize(std::string adUnitId);
    // Requests a video unless one is loaded (or on screen).
    void RequestRewardBasedVideo();
    bool IsRewardLoaded() const;
    // Shows the loaded video; `callback` runs when the viewer earns the reward. It stays set
    // until the next ShowReward.
    void ShowReward(RewardCallback callback);

    const std::string& AdUnitId() const { return adUnitId; }
    ExponentialBackoff& Backoff() { return *BackoffHandler; }

  private:
    void Attach();
    void HandleAdLoaded();
    void HandleRewardBasedVideoFailedToLoad(const sdk::AdError& error);
    void HandleRewardBasedVideoClosed();
    void HandleRewardBasedVideoRewarded(const sdk::AdReward& reward);
    void HandleAdFailedToShow(const sdk::AdError& error);

    AdPlacement placement;
    RewardCallback rewardCallback;
    std::string adUnitId;
    std::unique_ptr<sdk::Ad> rewardAd;
    bool loaded = false;  // told so on the main thread
    bool showing = false;
    std::unique_ptr<ExponentialBackoff> BackoffHandler;
    // Network callbacks reach this controller only while it lives.
    std::shared_ptr<VideoAdController*> self;
};

class AdManager {
  public:
    // The ad SDK's application id: a setting, not a remote value.
    static constexpr const char* APPLICATION_ID = "pigmora-local-ads-app";

    // Starts the ad network, makes both video placements and requests every ad, and listens to
    // the config-loaded event. Needs the ad network of the installed SDK; without one nothing
    // loads and every query answers false.
    static void Init();
    static bool IsInitialized() { return initialized; }

    static void RequestInterstitial();
    static bool IsInterstitialLoaded();
    static void ShowInterstitial();

    static bool IsRewardLoaded();
    static void ShowReward(RewardCallback callback);
    static bool IsSlotRewardLoaded();
    static void ShowSlotReward(RewardCallback callback);

    // A reward callback that runs only while `target` exists (a rebuilt list item is gone).
    static RewardCallback Bound(const engine::Component* target, RewardCallback callback);

    // Seeds the ad manager's own random source (the interstitial's chance), so that ads never
    // change the game's random numbers.
    static void Seed(uint32_t seed);
    // A uniform number in [0, 1] from that source.
    static float RandomValue();

    static ExponentialBackoff* InterstitialBackoff();
    static const std::string& LastRequestedInterstitialId() { return lastRequestedInterstitialId; }

    // Back to the start of a run: nothing made, nothing listened to (tests).
    static void Reset();

  private:
    static void HandleConfigUpdate();
    static void UpdateVideoAdsIds();
    static void RequestVideoAds();
    static void HandleOnAdLoaded();
    static void HandleOnAdFailedToLoad(const sdk::AdError& error);
    static void HandleOnAdClosed();

    static bool initialized;
    static std::string lastRequestedInterstitialId;
};

// The `ad` line of the event log for one placement.
void LogAdEvent(AdPlacement placement, std::string_view unit, std::string_view what,
                std::string_view detail = {});

}  // namespace pigmora
