#pragma once
// Advertising: an ad network that loads and shows interstitial and rewarded-video ads by ad
// unit id. The simulated network fills a request with a set probability after a set delay,
// drawn from its own seeded random stream (so headless runs are the same for a seed and the
// game's shared random source is untouched). A shown ad is "on screen" until its duration has
// passed (unscaled time) or the game closes it: the full-screen view that stands for it is
// the game's, and reads Showing().
//
// Threads: calls are thread-safe. Ad callbacks arrive on the network's own thread, as a real
// network's do: they must only set flags or hand work to the main thread
// (engine::MainThread::Post); each callback runs while an engine work token is held, so work
// it posts arrives in a fixed frame in headless runs.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sdk {

enum class AdFormat { INTERSTITIAL, REWARDED };

enum class AdErrorCode {
    NO_FILL,          // the network had no ad for the request
    INVALID_REQUEST,  // e.g. an empty ad unit id
    NOT_READY,        // shown before it was loaded
    ALREADY_SHOWING,  // another ad is on screen
};
const char* AdErrorCodeName(AdErrorCode code);

struct AdError {
    AdErrorCode code = AdErrorCode::NO_FILL;
    std::string message;
};

struct AdReward {
    std::string type = "coins";
    double amount = 1;
};

// Any of them may be empty. All run on the network's thread.
struct AdCallbacks {
    std::function<void()> onLoaded;
    std::function<void(const AdError&)> onFailedToLoad;
    std::function<void()> onShown;
    std::function<void(const AdError&)> onFailedToShow;
    std::function<void(const AdReward&)> onEarnedReward;  // rewarded ads, before onClosed
    std::function<void()> onClosed;
};

// One ad of one ad unit id: load, show once, load again. Destroying it drops its callbacks
// (one already running finishes).
class Ad {
  public:
    virtual ~Ad() = default;
    virtual AdFormat Format() const = 0;
    virtual const std::string& AdUnitId() const = 0;
    // Replaces the callbacks as a whole.
    virtual void SetCallbacks(AdCallbacks callbacks) = 0;
    // Ignored while a load is running or an ad is loaded or showing.
    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
};

struct ShowingAd {
    AdFormat format = AdFormat::INTERSTITIAL;
    std::string adUnitId;
    double elapsedSeconds = 0;
    double durationSeconds = 0;  // <= 0: until closed
};

class AdNetwork {
  public:
    virtual ~AdNetwork() = default;
    // `onInitialized` (may be empty) runs on the network's thread.
    virtual void Initialize(std::string_view appId, std::function<void()> onInitialized = {}) = 0;
    virtual bool IsInitialized() const = 0;
    virtual std::unique_ptr<Ad> CreateAd(AdFormat format, std::string_view adUnitId) = 0;

    // The ad on screen, if any (main thread: the elapsed time is read from the engine).
    virtual std::optional<ShowingAd> Showing() const = 0;
    // The player closed the ad; a rewarded video closed before its end earns nothing.
    virtual void CloseShowing() = 0;
    // The ad played to its end now (a rewarded video earns its reward), then closes.
    virtual void FinishShowing() = 0;
};

// How the simulated network treats the ads of one placement.
struct SimulatedPlacement {
    double fillRate = 1.0;  // 0..1
    double loadDelaySeconds = 1.0;
    double showSeconds = 5.0;  // <= 0: until closed
    bool showFails = false;    // every show fails (failed to show)
};

struct SimulatedAdSettings {
    double fillRate = 1.0;  // 0..1
    double loadDelaySeconds = 1.0;
    double initializeDelaySeconds = 0.0;
    double interstitialSeconds = 5.0;  // <= 0: until closed
    double rewardedSeconds = 15.0;
    AdReward reward;
    uint32_t seed = 0;
    // Settings of single placements by placement name. When an ad is made, `placementOf` names
    // the placement of its ad unit id (the game knows which id serves which placement); an id
    // of no listed placement gets the network-wide values above.
    std::map<std::string, SimulatedPlacement> placements;
    std::function<std::string(std::string_view adUnitId)> placementOf;
};

class SimulatedAdNetwork : public AdNetwork {
  public:
    explicit SimulatedAdNetwork(SimulatedAdSettings settings = {});
    ~SimulatedAdNetwork() override;

    void Initialize(std::string_view appId, std::function<void()> onInitialized = {}) override;
    bool IsInitialized() const override;
    std::unique_ptr<Ad> CreateAd(AdFormat format, std::string_view adUnitId) override;
    std::optional<ShowingAd> Showing() const override;
    void CloseShowing() override;
    void FinishShowing() override;

    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace sdk
