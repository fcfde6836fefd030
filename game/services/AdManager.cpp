/*
 * Keeps one interstitial and two rewarded videos loaded and shows them on request. Each slot runs
 * in a circle: request, load, show, then a close or a failed showing requests the next ad, while a
 * failed load retries through an ExponentialBackoff. Answers from the ad network are posted to the
 * main thread, where a lifetime token and a comparison with the current ad decide whether they
 * still count. AdManager's static methods share one AdState, which Init fills and Reset empties;
 * the videos' own state lives in their VideoAdController.
 */
#include "game/services/AdManager.h"

#include "engine/io/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/Random.h"
#include "game/core/MyEventSystem.h"
#include "game/services/ExponentialBackoff.h"
#include "game/services/ServicesManager.h"
#include "sdk/Completions.h"
#include "sdk/Sdk.h"

namespace pigmora {
namespace {

// Null without an SDK or without an ad network in it; callers then request nothing and the game
// runs without ads.
sdk::AdNetwork* Network() {
    sdk::Sdk* s = ServicesManager::Sdk();
    return s != nullptr ? s->ads.get() : nullptr;
}

struct AdState {
    std::unique_ptr<sdk::Ad> interstitial;
    // Set by the loaded callback on the main thread: the game acts on what it has been told.
    bool interstitialLoaded = false;
    // Set just before Show and cleared by a close or a failed showing. While it is set,
    // RequestInterstitial leaves the current ad alone.
    bool interstitialShowing = false;
    std::unique_ptr<ExponentialBackoff> BackoffHandler;
    std::unique_ptr<VideoAdController> rewardAd;
    std::unique_ptr<VideoAdController> challengsSlotRewardAd;
    // Network callbacks of the interstitial check it; replaced on Reset.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    bool listening = false;
    engine::XorShift128 random{0};
};

AdState& State() {
    static AdState state;
    return state;
}

// A network callback (any thread) that hands its arguments to `fn` on the main thread, later,
// if `token` still lives then.
template <typename Token, typename Fn>
auto OnMain(const std::shared_ptr<Token>& token, Fn fn) {
    // Held weakly so that a waiting callback does not keep its owner alive. A controller's token
    // holds a pointer to the controller, which `fn` receives; the interstitial's token is an int
    // whose value is ignored, only its lifetime counts.
    std::weak_ptr<Token> weak = token;
    return [weak, fn](const auto&... args) {
        // The arguments are captured by copy: they arrive as references, which may no longer be
        // valid when the posted function runs.
        sdk::Completions::Post([weak, fn, args...] {
            if (auto t = weak.lock()) {
                fn(*t, args...);
            }
        });
    };
}

}  // namespace

std::string_view AdPlacementName(AdPlacement placement) {
    switch (placement) {
        case AdPlacement::INTERSTITIAL:
            return "interstitial";
        case AdPlacement::REWARD:
            return "reward";
        case AdPlacement::SLOT_REWARD:
            return "slotReward";
    }
    // Reached only by a value outside the enum. Without a default case the compiler can warn when
    // a new placement is missing above.
    return "interstitial";
}

void LogAdEvent(AdPlacement placement, std::string_view unit, std::string_view what,
                std::string_view detail) {
    nlohmann::json values = {{"placement", AdPlacementName(placement)},
                             {"unit", std::string(unit)},
                             {"what", std::string(what)}};
    if (!detail.empty()) {
        values["error"] = std::string(detail);
    }
    engine::EventLog::Write("ad", what, values);
}

// --- VideoAdController --------------------------------------------------------------------

VideoAdController::VideoAdController(AdPlacement placement_)
    : placement(placement_), self(std::make_shared<VideoAdController*>(this)) {}

// Destroying `self` expires the weak tokens in callbacks and retries still waiting, so they do not
// reach the dead controller.
VideoAdController::~VideoAdController() = default;

// Must run before the first request, since the load handlers use BackoffHandler without a null
// check. It may run again with a new id: that id applies from the next CreateAd on, and the reset
// drops a retry still waiting.
void VideoAdController::Initialize(std::string adUnitId_) {
    adUnitId = std::move(adUnitId_);
    if (BackoffHandler) {
        BackoffHandler->Reset();
    } else {
        BackoffHandler = std::make_unique<ExponentialBackoff>();
    }
}

void VideoAdController::RequestRewardBasedVideo() {
    // Keeps a video that is ready or on screen. Ready needs both the flag and the ad's own answer,
    // so an ad that was loaded but no longer says so is replaced. A load still under way does not
    // stop a request: a new ad takes its place, with the current unit id.
    if (rewardAd && ((loaded && rewardAd->IsLoaded()) || showing)) {
        // A video on screen asks again itself once it closes.
        return;
    }
    sdk::AdNetwork* network = Network();
    if (network == nullptr) {
        return;
    }
    // Replacing the old ad drops its callbacks: a late answer for it reaches nobody.
    rewardAd = network->CreateAd(sdk::AdFormat::REWARDED, adUnitId);
    loaded = false;
    // The callbacks must be in place before Load, or an early answer would find none.
    Attach();
    LogAdEvent(placement, adUnitId, "request");
    rewardAd->Load();
}

void VideoAdController::Attach() {
    sdk::AdCallbacks c;
    // Used only for comparison and never read through, as the ad may be gone by the time a
    // callback runs.
    const sdk::Ad* ad = rewardAd.get();
    // Each callback also checks that the ad is still this controller's current one.
    auto current = [ad](VideoAdController* v) { return v->rewardAd.get() == ad; };
    c.onLoaded = OnMain(self, [current](VideoAdController* v) {
        if (current(v)) {
            v->HandleAdLoaded();
        }
    });
    c.onFailedToLoad = OnMain(self, [current](VideoAdController* v, const sdk::AdError& e) {
        if (current(v)) {
            v->HandleRewardBasedVideoFailedToLoad(e);
        }
    });
    c.onEarnedReward = OnMain(self, [current](VideoAdController* v, const sdk::AdReward& r) {
        if (current(v)) {
            v->HandleRewardBasedVideoRewarded(r);
        }
    });
    c.onClosed = OnMain(self, [current](VideoAdController* v) {
        if (current(v)) {
            v->HandleRewardBasedVideoClosed();
        }
    });
    c.onFailedToShow = OnMain(self, [current](VideoAdController* v, const sdk::AdError& e) {
        if (current(v)) {
            v->HandleAdFailedToShow(e);
        }
    });
    rewardAd->SetCallbacks(std::move(c));
}

bool VideoAdController::IsRewardLoaded() const {
    return rewardAd && loaded && !showing && rewardAd->IsLoaded();
}

void VideoAdController::ShowReward(RewardCallback callback) {
    rewardCallback = std::move(callback);
    if (!IsRewardLoaded()) {
        // Callers offer a video only when one is loaded; a load under way goes on.
        LogAdEvent(placement, adUnitId, "failedToShow", "NotReady");
        return;
    }
    // Both flags change before Show, so a request arriving meanwhile, such as one from a config
    // update, sees the video as on screen and does not replace it.
    showing = true;
    loaded = false;
    LogAdEvent(placement, adUnitId, "show");
    rewardAd->Show();
}

void VideoAdController::HandleAdLoaded() {
    LogAdEvent(placement, adUnitId, "loaded");
    loaded = true;
    BackoffHandler->Success();
}

void VideoAdController::HandleRewardBasedVideoFailedToLoad(const sdk::AdError& error) {
    LogAdEvent(placement, adUnitId, "failed", sdk::AdErrorCodeName(error.code));
    BackoffHandler->Fail();
    BackoffHandler->Retry([weak = std::weak_ptr<VideoAdController*>(self)] {
        if (auto v = weak.lock()) {
            (*v)->RequestRewardBasedVideo();
        }
    });
}

void VideoAdController::HandleRewardBasedVideoClosed() {
    LogAdEvent(placement, adUnitId, "closed");
    // Cleared before the request, whose guard would otherwise return early and leave no next video
    // loading.
    showing = false;
    RequestRewardBasedVideo();
}

// Pays out only; `showing` stays set until the close, which is reported separately and requests
// the next video.
void VideoAdController::HandleRewardBasedVideoRewarded(const sdk::AdReward& reward) {
    LogAdEvent(placement, adUnitId, "rewarded");
    // A copy: the callback may show the next video, which replaces it.
    RewardCallback callback = rewardCallback;
    if (callback) {
        callback(reward);
    }
}

void VideoAdController::HandleAdFailedToShow(const sdk::AdError& error) {
    LogAdEvent(placement, adUnitId, "failedToShow", sdk::AdErrorCodeName(error.code));
    showing = false;
    RequestRewardBasedVideo();
}

// --- AdManager ----------------------------------------------------------------------------

bool AdManager::initialized = false;
// The unit id the current interstitial was created with. It names the ad in the log and shows when
// the configured id has changed.
std::string AdManager::lastRequestedInterstitialId;

void AdManager::Init() {
    AdState& s = State();
    // The order below matters: RequestInterstitial does nothing until this is set, its handlers
    // need the backoff, and the controllers must exist and have their ids before they request.
    initialized = true;
    s.BackoffHandler = std::make_unique<ExponentialBackoff>();
    if (sdk::AdNetwork* network = Network()) {
        network->Initialize(APPLICATION_ID);
    } else {
        engine::Debug::LogWarning("No ad network: no ads are shown");
    }
    s.rewardAd = std::make_unique<VideoAdController>(AdPlacement::REWARD);
    s.challengsSlotRewardAd = std::make_unique<VideoAdController>(AdPlacement::SLOT_REWARD);
    UpdateVideoAdsIds();
    RequestVideoAds();
    RequestInterstitial();
    // A second Init must not subscribe again, or each config load would be handled twice.
    if (!s.listening) {
        MyEventSystem::OnConfigLoaded.Subscribe(ConfigLoaded::Of<&AdManager::HandleConfigUpdate>());
        s.listening = true;
    }
}

// Needs the controllers that Init makes; it does not check for them.
void AdManager::UpdateVideoAdsIds() {
    AdState& s = State();
    s.rewardAd->Initialize(ServicesManager::GetString("androidRewardVideoId"));
    s.challengsSlotRewardAd->Initialize(ServicesManager::GetString("androidChallengeSlotVideoId"));
}

void AdManager::RequestVideoAds() {
    AdState& s = State();
    s.rewardAd->RequestRewardBasedVideo();
    s.challengsSlotRewardAd->RequestRewardBasedVideo();
}

void AdManager::HandleConfigUpdate() {
    AdState& s = State();
    if (!initialized) {
        return;
    }
    UpdateVideoAdsIds();
    RequestVideoAds();
    // A retry still waiting would request again beside this request: two chains of retries.
    s.BackoffHandler->Reset();
    RequestInterstitial();
}

void AdManager::RequestInterstitial() {
    AdState& s = State();
    if (!initialized) {
        return;
    }
    const std::string id = ServicesManager::GetString("androidInterstitialAdId");
    // A loaded ad is kept only while its id is still the configured one. If the config changes
    // from "a" to "b", a loaded "a" is dropped below and "b" requested, unless "a" is on screen,
    // where the next check keeps it.
    if (s.interstitial && s.interstitial->IsLoaded() && id == lastRequestedInterstitialId) {
        return;
    }
    // The ad on screen is never taken away; its close requests the next one.
    if (s.interstitial && s.interstitialShowing) {
        return;
    }
    sdk::AdNetwork* network = Network();
    if (network == nullptr) {
        return;
    }
    s.interstitial.reset();
    s.interstitialLoaded = false;
    s.interstitial = network->CreateAd(sdk::AdFormat::INTERSTITIAL, id);
    lastRequestedInterstitialId = id;
    const sdk::Ad* ad = s.interstitial.get();
    auto current = [ad] { return State().interstitial.get() == ad; };
    sdk::AdCallbacks c;
    c.onLoaded = OnMain(s.alive, [current](int) {
        if (current()) {
            HandleOnAdLoaded();
        }
    });
    c.onFailedToLoad = OnMain(s.alive, [current](int, const sdk::AdError& e) {
        if (current()) {
            HandleOnAdFailedToLoad(e);
        }
    });
    c.onClosed = OnMain(s.alive, [current](int) {
        if (current()) {
            HandleOnAdClosed();
        }
    });
    c.onFailedToShow = OnMain(s.alive, [current](int, const sdk::AdError& e) {
        if (current()) {
            LogAdEvent(AdPlacement::INTERSTITIAL, lastRequestedInterstitialId, "failedToShow",
                       sdk::AdErrorCodeName(e.code));
            HandleOnAdClosed();
        }
    });
    s.interstitial->SetCallbacks(std::move(c));
    LogAdEvent(AdPlacement::INTERSTITIAL, id, "request");
    s.interstitial->Load();
}

void AdManager::HandleOnAdLoaded() {
    LogAdEvent(AdPlacement::INTERSTITIAL, lastRequestedInterstitialId, "loaded");
    State().interstitialLoaded = true;
    // No null check is needed: the backoff lives from Init to Reset, and Reset also replaces the
    // token without which this handler is not reached.
    State().BackoffHandler->Success();
}

void AdManager::HandleOnAdFailedToLoad(const sdk::AdError& error) {
    LogAdEvent(AdPlacement::INTERSTITIAL, lastRequestedInterstitialId, "failed",
               sdk::AdErrorCodeName(error.code));
    State().BackoffHandler->Fail();
    // RequestInterstitial reads the state and the configured id when the retry fires, so the retry
    // uses the id of that moment, not the one that failed.
    State().BackoffHandler->Retry(&AdManager::RequestInterstitial);
}

void AdManager::HandleOnAdClosed() {
    AdState& s = State();
    if (s.interstitialShowing) {
        LogAdEvent(AdPlacement::INTERSTITIAL, lastRequestedInterstitialId, "closed");
    }
    // Cleared first, or RequestInterstitial would take the old ad as still on screen and return.
    s.interstitialShowing = false;
    RequestInterstitial();
}

bool AdManager::IsInterstitialLoaded() {
    AdState& s = State();
    return s.interstitial && s.interstitialLoaded && !s.interstitialShowing &&
           s.interstitial->IsLoaded();
}

void AdManager::ShowInterstitial() {
    AdState& s = State();
    // Without a ready ad this does nothing and tells the caller nothing; ask IsInterstitialLoaded
    // first if it matters.
    if (!IsInterstitialLoaded()) {
        return;
    }
    s.interstitialShowing = true;
    s.interstitialLoaded = false;
    LogAdEvent(AdPlacement::INTERSTITIAL, lastRequestedInterstitialId, "show");
    s.interstitial->Show();
}

bool AdManager::IsRewardLoaded() {
    AdState& s = State();
    return s.rewardAd && s.rewardAd->IsRewardLoaded();
}

void AdManager::ShowReward(RewardCallback callback) {
    AdState& s = State();
    if (s.rewardAd) {
        s.rewardAd->ShowReward(std::move(callback));
    }
}

bool AdManager::IsSlotRewardLoaded() {
    AdState& s = State();
    return s.challengsSlotRewardAd && s.challengsSlotRewardAd->IsRewardLoaded();
}

void AdManager::ShowSlotReward(RewardCallback callback) {
    AdState& s = State();
    if (s.challengsSlotRewardAd) {
        s.challengsSlotRewardAd->ShowReward(std::move(callback));
    }
}

// Ties a reward callback to the component that asked for it, since a scene may change while the
// video plays. The handle is looked up when the reward arrives: if the component is gone, the
// reward is logged and dropped instead of the callback touching a dead object.
RewardCallback AdManager::Bound(const engine::Component* target, RewardCallback callback) {
    engine::Handle<engine::Component> handle(target);
    return [handle, callback = std::move(callback)](const sdk::AdReward& reward) {
        if (handle.Get() == nullptr) {
            engine::Debug::Log("Ad reward dropped: the component that asked for it is gone");
            return;
        }
        if (callback) {
            callback(reward);
        }
    };
}

void AdManager::Seed(uint32_t seed) {
    State().random.Seed(seed);
}

float AdManager::RandomValue() {
    return State().random.Range(0.0f, 1.0f);
}

// Null before Init and after Reset. AdState keeps ownership, so the pointer must not be held
// across either call.
ExponentialBackoff* AdManager::InterstitialBackoff() {
    return State().BackoffHandler.get();
}

void AdManager::Reset() {
    AdState& s = State();
    if (s.listening) {
        MyEventSystem::OnConfigLoaded.Unsubscribe(
            ConfigLoaded::Of<&AdManager::HandleConfigUpdate>());
    }
    s.interstitial.reset();
    s.interstitialLoaded = false;
    s.interstitialShowing = false;
    s.rewardAd.reset();
    s.challengsSlotRewardAd.reset();
    s.BackoffHandler.reset();
    // The old token dies here, so interstitial callbacks already posted find it expired and do
    // nothing, even if Init runs again before they are delivered. The videos' tokens went with
    // their controllers above.
    s.alive = std::make_shared<int>(0);
    s.listening = false;
    s.random.Seed(0);
    initialized = false;
    lastRequestedInterstitialId.clear();
}

}  // namespace pigmora
