/*
 * Simulates an ad network in process: timers stand for the waits, and a worker thread delivers the
 * callbacks. An ad object is a thin handle with a slot number; its state, callbacks and behaviour
 * live in the shared Impl, under one mutex. Load starts a timer that ends in LoadDone, Show puts
 * the ad on screen, and EndShow, reached from a timer or from the game, frees the screen and makes
 * the slot idle for another load. These steps queue callbacks through Deliver, so none is called
 * while the mutex is held.
 */
#include "sdk/Ads.h"

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/MainThread.h"
#include "engine/scene/Random.h"
#include "sdk/Worker.h"

namespace sdk {
namespace {

// The engine's clock is read only on the main thread. Elsewhere, or with no engine, the result is
// 0, which Showing has to allow for.
double NowOnMain() {
    return engine::MainThread::IsMainThread() && engine::Engine::Exists()
               ? engine::Engine::Get().unscaledTime
               : 0.0;
}

// A filled load goes from IDLE through LOADING to LOADED, and a show goes on to SHOWING and back
// to IDLE. A load without fill and a show set to fail also end in IDLE, the one state from which a
// load starts.
enum class SlotState { IDLE, LOADING, LOADED, SHOWING };

}  // namespace

const char* AdErrorCodeName(AdErrorCode code) {
    switch (code) {
        case AdErrorCode::NO_FILL:
            return "NoFill";
        case AdErrorCode::INVALID_REQUEST:
            return "InvalidRequest";
        case AdErrorCode::NOT_READY:
            return "NotReady";
        case AdErrorCode::ALREADY_SHOWING:
            return "AlreadyShowing";
    }
    return "Unknown";
}

// Has to be owned by a shared_ptr, because weak_from_this gives the timers their way back here
// without keeping the network alive.
struct SimulatedAdNetwork::Impl : std::enable_shared_from_this<Impl> {
    struct Slot {
        AdFormat format = AdFormat::INTERSTITIAL;
        std::string adUnitId;
        SlotState state = SlotState::IDLE;
        uint64_t generation = 0;  // bumps on every load, so a stale timer is ignored
        AdCallbacks callbacks;
        SimulatedPlacement behaviour;
    };
    // Copies the ad's details instead of pointing into slots: the ad may be destroyed while it is
    // on screen, and this entry then stays until EndShow.
    struct OnScreen {
        uint64_t slot = 0;
        // Tells one showing from the next, even of the same slot, so a timer left over from an
        // earlier one is recognised.
        uint64_t show = 0;
        AdFormat format = AdFormat::INTERSTITIAL;
        std::string adUnitId;
        double start = 0;
        double duration = 0;
    };

    // Written only in the constructor, so CreateAd and Initialize read it without the mutex.
    SimulatedAdSettings settings;
    mutable std::mutex mutex;
    engine::XorShift128 random;
    std::map<uint64_t, Slot> slots;
    // Numbers are not reused, so a late job or timer of a destroyed ad finds no slot instead of
    // another ad's.
    uint64_t nextSlot = 1;
    uint64_t nextShow = 1;
    std::optional<OnScreen> onScreen;
    std::atomic<bool> initialized{false};

    // Runs one callback of a slot on the network thread, looked up when it runs so that a
    // destroyed ad or replaced callbacks are respected.
    template <typename Pick, typename... Args>
    void Deliver(uint64_t slot, Pick pick, Args... args) {
        // The worker is joined before the rest of Impl goes, so the job may use it directly
        // (holding a strong reference here could end Impl on its own thread).
        Impl* self = this;
        // The callers hold the mutex and the job takes it too, so the job has to run later on the
        // worker, not inside this call.
        worker.Run([self, slot, pick, args...]() -> detail::MainThreadWork {
            // The callback is copied out under the mutex and run after its release, so it may
            // itself call Load or Show, or destroy its ad, without a deadlock.
            std::function<void(Args...)> fn;
            {
                std::lock_guard lock(self->mutex);
                if (auto it = self->slots.find(slot); it != self->slots.end()) {
                    fn = pick(it->second.callbacks);
                }
            }
            if (fn) {
                fn(args...);
            }
            return {};
        });
    }

    void Load(uint64_t slot) {
        std::lock_guard lock(mutex);
        auto it = slots.find(slot);
        if (it == slots.end() || it->second.state != SlotState::IDLE) {
            return;
        }
        Slot& s = it->second;
        // The slot stays IDLE here, so a later Load is answered with the same error.
        if (s.adUnitId.empty()) {
            Deliver(
                slot, [](const AdCallbacks& c) { return c.onFailedToLoad; },
                AdError{AdErrorCode::INVALID_REQUEST, "the ad unit id is empty"});
            return;
        }
        s.state = SlotState::LOADING;
        uint64_t generation = ++s.generation;
        double rate = s.behaviour.fillRate;
        // Decided now, not when the delay ends, so random numbers are drawn in the order of the
        // Load calls. Rates of 0 or less and of 1 or more draw nothing. At 0.3, a draw of 0.25
        // fills and one of 0.3 does not.
        bool fill = rate >= 1.0 || (rate > 0.0 && random.Value() < rate);
        std::weak_ptr<Impl> weak = weak_from_this();
        timers.After(s.behaviour.loadDelaySeconds, [weak, slot, generation, fill] {
            if (auto self = weak.lock()) {
                self->LoadDone(slot, generation, fill);
            }
        });
    }

    void LoadDone(uint64_t slot, uint64_t generation, bool fill) {
        std::lock_guard lock(mutex);
        auto it = slots.find(slot);
        if (it == slots.end() || it->second.generation != generation ||
            it->second.state != SlotState::LOADING) {
            return;
        }
        if (fill) {
            // Set before the callback is queued, so onLoaded finds the ad ready to show.
            it->second.state = SlotState::LOADED;
            Deliver(slot, [](const AdCallbacks& c) { return c.onLoaded; });
        } else {
            it->second.state = SlotState::IDLE;
            Deliver(
                slot, [](const AdCallbacks& c) { return c.onFailedToLoad; },
                AdError{AdErrorCode::NO_FILL, "no ad to show"});
        }
    }

    void Show(uint64_t slot) {
        std::lock_guard lock(mutex);
        auto it = slots.find(slot);
        if (it == slots.end()) {
            return;
        }
        Slot& s = it->second;
        auto failed = [](const AdCallbacks& c) { return c.onFailedToShow; };
        // Tested before the slot's own state: a second Show of the ad on screen reports
        // ALREADY_SHOWING, and another ad that is loaded stays LOADED for a later try.
        if (onScreen) {
            Deliver(slot, failed, AdError{AdErrorCode::ALREADY_SHOWING, "another ad is showing"});
            return;
        }
        if (s.state != SlotState::LOADED) {
            Deliver(slot, failed, AdError{AdErrorCode::NOT_READY, "the ad is not loaded"});
            return;
        }
        if (s.behaviour.showFails) {
            s.state = SlotState::IDLE;  // spent: a new load is needed
            Deliver(slot, failed, AdError{AdErrorCode::NOT_READY, "the ad could not be shown"});
            return;
        }
        s.state = SlotState::SHOWING;
        double duration = s.behaviour.showSeconds;
        onScreen = OnScreen{slot, nextShow++, s.format, s.adUnitId, NowOnMain(), duration};
        Deliver(slot, [](const AdCallbacks& c) { return c.onShown; });
        // Zero or less starts no timer, so the ad stays until CloseShowing or FinishShowing.
        if (duration > 0) {
            std::weak_ptr<Impl> weak = weak_from_this();
            uint64_t show = onScreen->show;
            timers.After(duration, [weak, show] {
                if (auto self = weak.lock()) {
                    self->EndShow(show, true);
                }
            });
        }
    }

    void EndShow(uint64_t show, bool completed) {
        std::lock_guard lock(mutex);
        // An ad of 5 seconds closed after 2 leaves its timer running. When that fires 3 seconds
        // later, the screen is empty or holds a higher show number, and the call does nothing.
        if (!onScreen || onScreen->show != show) {
            return;
        }
        OnScreen ended = *onScreen;
        onScreen.reset();
        auto it = slots.find(ended.slot);
        if (it == slots.end()) {
            return;  // the ad was destroyed while on screen
        }
        it->second.state = SlotState::IDLE;  // shown once; a new load is needed
        if (completed && ended.format == AdFormat::REWARDED) {
            Deliver(
                ended.slot, [](const AdCallbacks& c) { return c.onEarnedReward; }, settings.reward);
        }
        Deliver(ended.slot, [](const AdCallbacks& c) { return c.onClosed; });
    }

    // Destroyed after the worker but before the mutex and slots above. By then weak.lock() gives
    // null, so a timer that still fires does nothing.
    detail::Timers timers;
    // Last member: joined first.
    detail::Worker worker{"ad network"};
};

namespace {

class SimulatedAd : public Ad {
  public:
    SimulatedAd(std::weak_ptr<SimulatedAdNetwork::Impl> network, uint64_t slot, AdFormat format,
                std::string adUnitId)
        : network_(std::move(network)),
          slot_(slot),
          format_(format),
          adUnitId_(std::move(adUnitId)) {}
    // Removing the slot is what silences the ad: pending jobs and timers look it up by number and
    // find nothing.
    ~SimulatedAd() override {
        if (auto n = network_.lock()) {
            // Declared after n, so the mutex is unlocked before this reference, perhaps the last
            // one, is let go.
            std::lock_guard lock(n->mutex);
            n->slots.erase(slot_);
        }
    }
    AdFormat Format() const override { return format_; }
    const std::string& AdUnitId() const override { return adUnitId_; }
    void SetCallbacks(AdCallbacks callbacks) override {
        if (auto n = network_.lock()) {
            std::lock_guard lock(n->mutex);
            if (auto it = n->slots.find(slot_); it != n->slots.end()) {
                it->second.callbacks = std::move(callbacks);
            }
        }
    }
    void Load() override {
        if (auto n = network_.lock()) {
            n->Load(slot_);
        }
    }
    // False once the network is gone, just as Load and Show then do nothing, so an ad may outlive
    // its network.
    bool IsLoaded() const override {
        auto n = network_.lock();
        if (!n) {
            return false;
        }
        std::lock_guard lock(n->mutex);
        auto it = n->slots.find(slot_);
        return it != n->slots.end() && it->second.state == SlotState::LOADED;
    }
    void Show() override {
        if (auto n = network_.lock()) {
            n->Show(slot_);
        }
    }

  private:
    // Weak: an ad the game keeps must not keep the network (and its thread) alive.
    std::weak_ptr<SimulatedAdNetwork::Impl> network_;
    uint64_t slot_;
    AdFormat format_;
    std::string adUnitId_;
};

}  // namespace

SimulatedAdNetwork::SimulatedAdNetwork(SimulatedAdSettings settings)
    : impl_(std::make_shared<Impl>()) {
    // NaN would fail both rate tests in Load and so never fill. It is replaced by 1, as are the
    // infinities, and 1 fills every request.
    if (!std::isfinite(settings.fillRate)) {
        settings.fillRate = 1.0;
    }
    for (auto& [name, p] : settings.placements) {
        if (!std::isfinite(p.fillRate)) {
            p.fillRate = 1.0;
        }
    }
    impl_->settings = std::move(settings);
    impl_->random.Seed(impl_->settings.seed);
}

SimulatedAdNetwork::~SimulatedAdNetwork() = default;

void SimulatedAdNetwork::Initialize(std::string_view appId, std::function<void()> onInitialized) {
    engine::Debug::Log("Ads: simulated network started for application '" + std::string(appId) +
                       "'");
    std::weak_ptr<Impl> weak = impl_;
    impl_->timers.After(impl_->settings.initializeDelaySeconds,
                        [weak, cb = std::move(onInitialized)] {
                            auto self = weak.lock();
                            if (!self) {
                                return;
                            }
                            // Set before the callback is queued, so IsInitialized is already true
                            // inside it.
                            self->initialized = true;
                            if (cb) {
                                // The job holds the callback but not self, so it can't be what
                                // ends Impl on the worker's own thread.
                                self->worker.Run([cb]() -> detail::MainThreadWork {
                                    cb();
                                    return {};
                                });
                            }
                        });
}

bool SimulatedAdNetwork::IsInitialized() const {
    return impl_->initialized;
}

std::unique_ptr<Ad> SimulatedAdNetwork::CreateAd(AdFormat format, std::string_view adUnitId) {
    const SimulatedAdSettings& settings = impl_->settings;
    SimulatedPlacement behaviour;
    behaviour.fillRate = settings.fillRate;
    behaviour.loadDelaySeconds = settings.loadDelaySeconds;
    behaviour.showSeconds =
        format == AdFormat::REWARDED ? settings.rewardedSeconds : settings.interstitialSeconds;
    // The game's placementOf runs before the mutex is taken. A listed placement replaces all the
    // values, not just those it sets: a rewarded ad whose placement sets only fillRate shows for
    // that struct's default of 5 seconds, not for rewardedSeconds.
    if (settings.placementOf) {
        auto it = settings.placements.find(settings.placementOf(adUnitId));
        if (it != settings.placements.end()) {
            behaviour = it->second;
        }
    }
    uint64_t slot;
    {
        std::lock_guard lock(impl_->mutex);
        slot = impl_->nextSlot++;
        auto& s = impl_->slots[slot];
        s.format = format;
        s.adUnitId = std::string(adUnitId);
        s.behaviour = behaviour;
    }
    return std::make_unique<SimulatedAd>(impl_, slot, format, std::string(adUnitId));
}

std::optional<ShowingAd> SimulatedAdNetwork::Showing() const {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->onScreen) {
        return std::nullopt;
    }
    const auto& s = *impl_->onScreen;
    // Off the main thread the clock reads 0, so an ad started at 12 would give -12; the clamp
    // reports 0.
    return ShowingAd{s.format, s.adUnitId, std::max(0.0, NowOnMain() - s.start), s.duration};
}

void SimulatedAdNetwork::CloseShowing() {
    uint64_t show;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->onScreen) {
            return;
        }
        show = impl_->onScreen->show;
    }
    // EndShow locks the mutex itself, so the lock above has to be released first. If the showing
    // ends in between, its number no longer matches and no other ad is closed by mistake.
    impl_->EndShow(show, false);
}

void SimulatedAdNetwork::FinishShowing() {
    uint64_t show;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->onScreen) {
            return;
        }
        show = impl_->onScreen->show;
    }
    // Passing true lets a rewarded ad earn its reward, as when its time runs out. The timer still
    // pending later finds its show number gone.
    impl_->EndShow(show, true);
}

}  // namespace sdk
