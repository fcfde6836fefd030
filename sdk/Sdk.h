#pragma once
// All the SDK stand-ins in one place: the services' dependency check, and a bundle of the
// local implementations built from one configuration (the command-line options fill it).
//
// The services need a running engine: their completions and timers go through the engine's
// main-thread hand-off (engine/scene/MainThread.h). Calls made before the engine exists are
// safe but their completions are dropped.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/Ads.h"
#include "sdk/Analytics.h"
#include "sdk/AssetDelivery.h"
#include "sdk/CloudStorage.h"
#include "sdk/GameServices.h"
#include "sdk/Push.h"
#include "sdk/RemoteConfig.h"
#include "sdk/ServicesSettings.h"
#include "sdk/ShareSheet.h"

namespace sdk {

enum class DependencyStatus { AVAILABLE, UNAVAILABLE_DISABLED, UNAVAILABLE_MISSING };
const char* DependencyStatusName(DependencyStatus status);

// The online-services library's check that what it needs on the device is there.
class ServiceDependencies {
  public:
    virtual ~ServiceDependencies() = default;
    // The answer arrives on the main thread in a later frame.
    virtual void CheckAndFix(std::function<void(DependencyStatus)> onComplete) = 0;
};

class LocalServiceDependencies : public ServiceDependencies {
  public:
    // The answer comes `delaySeconds` after the call (unscaled time; 0: the next frame).
    explicit LocalServiceDependencies(DependencyStatus answer = DependencyStatus::AVAILABLE,
                                      double delaySeconds = 0);
    ~LocalServiceDependencies() override;
    void CheckAndFix(std::function<void(DependencyStatus)> onComplete) override;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

struct SdkConfig {
    std::filesystem::path dataFolder;  // empty: the engine's data folder
    // Availability, delays, the account and its store, HTTP timeouts (`--services`).
    ServicesSettings services;
    std::string remoteConfig;  // FILE or URL
    double remoteConfigCacheSeconds = 12 * 3600;
    std::string bucket;  // DIR or URL
    std::vector<AchievementDefinition> achievements;
    std::vector<LeaderboardDefinition> leaderboards;
    SimulatedAdSettings ads;
    std::filesystem::path pushInbox;  // empty: "push" in the data folder
    std::filesystem::path assetPacks;
    bool onMobileData = false;
    CellularDataAnswer cellularAnswer = CellularDataAnswer::ACCEPTED;
    std::string shareAuthority = "org.pigmora.game.provider";
};

struct Sdk {
    std::unique_ptr<ServiceDependencies> dependencies;
    std::unique_ptr<RemoteConfigService> remoteConfig;
    std::unique_ptr<CloudStorage> storage;
    std::unique_ptr<Analytics> analytics;
    std::unique_ptr<CrashReporter> crashes;
    std::unique_ptr<GameServices> gameServices;
    std::unique_ptr<AdNetwork> ads;
    std::unique_ptr<PushMessaging> push;
    std::unique_ptr<AssetDelivery> assetDelivery;
    std::unique_ptr<ShareSheet> share;
};

std::unique_ptr<Sdk> CreateLocalSdk(const SdkConfig& config);

// Script actions for headless runs (the Sdk must outlive the script):
//   push-message [/topics/NAME] KEY=VALUE...   a push message with that data
//   ad-finish                                  the ad on screen plays to its end
//   ad-close                                   the player closes the ad on screen
void RegisterScriptActions(Sdk& sdk);

}  // namespace sdk
