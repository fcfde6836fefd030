// The simulated ad network: fill, delays, showing and callbacks off the main thread.

#include <atomic>
#include <mutex>

#include "SdkTestSupport.h"
#include "engine/scene/Time.h"
#include "sdk/Ads.h"

namespace {
using namespace sdktest;
using sdk::AdFormat;

// Runs simulated ads through loading, showing and closing, and checks which callbacks arrive, in
// what order and on which frame. The network calls back away from the main thread, so the
// fixture's recorder posts each callback to the main thread as an Event, and the tests read the
// resulting list there. Posted events land as the tests run frames, so nearly every check follows
// a wait. An ad must be loaded before it can be shown, and showing it uses that load up.
struct Event {
    std::string what;
    uint64_t frame;
    bool operator==(const Event&) const = default;
};

class AdsTest : public SdkTest {
  protected:
    // Callbacks that do what the game must: hand the event to the main thread.
    sdk::AdCallbacks Recording() {
        // Called on the network's thread, so it touches only the atomic flag and the post queue,
        // not the event list itself. The text is captured by value because the posted lambda runs
        // after this call has returned.
        auto note = [this](std::string what) {
            if (engine::MainThread::IsMainThread()) {
                // Cleared and not set again, so a single callback on the main thread is enough to
                // fail the check at the end of a test.
                offMain = false;
            }
            engine::MainThread::Post([this, what] {
                // The frame is read when the posted work runs, so it is the frame of the hand-over
                // and not the one on which the network fired.
                events.push_back({what, engine::Time::FrameCount()});
            });
        };
        sdk::AdCallbacks c;
        c.onLoaded = [note] { note("loaded"); };
        c.onFailedToLoad = [note](const sdk::AdError& e) {
            note(std::string("failed:") + sdk::AdErrorCodeName(e.code));
        };
        c.onShown = [note] { note("shown"); };
        c.onFailedToShow = [note](const sdk::AdError& e) {
            note(std::string("not-shown:") + sdk::AdErrorCodeName(e.code));
        };
        c.onEarnedReward = [note](const sdk::AdReward& r) {
            // The cast drops the fraction, so a reward of 10 gold gives the plain label
            // "reward:gold:10".
            note("reward:" + r.type + ":" + std::to_string(static_cast<int>(r.amount)));
        };
        c.onClosed = [note] { note("closed"); };
        return c;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : events) {
            out.push_back(e.what);
        }
        return out;
    }
    bool Has(const std::string& what) const {
        return std::any_of(events.begin(), events.end(),
                           [&](const Event& e) { return e.what == what; });
    }

    // Written and read on the main thread only, which is why it has no lock.
    std::vector<Event> events;
    std::atomic<bool> offMain{true};
};

TEST_F(AdsTest, AnInterstitialLoadsAfterItsDelayAndClosesAfterItsDuration) {
    sdk::SimulatedAdSettings s;
    s.loadDelaySeconds = 1.0;
    s.interstitialSeconds = 5.0;
    sdk::SimulatedAdNetwork network(s);
    auto ad = network.CreateAd(AdFormat::INTERSTITIAL, "interstitial-unit");
    ad->SetCallbacks(Recording());
    ad->Load();
    // Stops the test on a timeout, because the next check calls back() on the list and that needs
    // at least one event.
    ASSERT_TRUE(RunUntil([&] { return Has("loaded"); }));
    // Due at 1.0 s (frame 60) on the network's side; the hand-over lands one frame later.
    EXPECT_EQ(events.back(), (Event{"loaded", 61}));
    EXPECT_TRUE(ad->IsLoaded());
    EXPECT_FALSE(network.Showing().has_value());

    ad->Show();
    // The load is used up by the call itself, before a frame has run.
    EXPECT_FALSE(ad->IsLoaded());
    Frames(60);
    auto showing = network.Showing();
    ASSERT_TRUE(showing.has_value());
    EXPECT_EQ(showing->adUnitId, "interstitial-unit");
    // Sixty frames at 60 per second make 1.0 s. The tolerance allows for rounding when frame times
    // are added up.
    EXPECT_NEAR(showing->elapsedSeconds, 1.0, 1e-6);
    EXPECT_EQ(showing->durationSeconds, 5.0);
    ASSERT_TRUE(RunUntil([&] { return Has("closed"); }));
    ASSERT_EQ(Names(), (std::vector<std::string>{"loaded", "shown", "closed"}));
    // 5.0 s at 60 frames per second is 300 frames. Both events pass through the same hand-over, so
    // its extra frame cancels out in the difference.
    EXPECT_EQ(events[2].frame - events[1].frame, 300u);
    EXPECT_FALSE(network.Showing().has_value());
    EXPECT_FALSE(ad->IsLoaded());  // shown once: it needs a new load
    EXPECT_TRUE(offMain);
}

TEST_F(AdsTest, ARewardedVideoPaysOnlyWhenWatchedToTheEnd) {
    sdk::SimulatedAdSettings s;
    s.loadDelaySeconds = 0.1;
    s.rewardedSeconds = 0;  // on screen until the game closes or finishes it
    s.reward = {"gold", 10};
    sdk::SimulatedAdNetwork network(s);
    auto video = network.CreateAd(AdFormat::REWARDED, "reward-unit");
    auto other = network.CreateAd(AdFormat::REWARDED, "slot-unit");
    video->SetCallbacks(Recording());
    other->SetCallbacks(Recording());

    video->Show();  // not loaded yet
    ASSERT_TRUE(RunUntil([&] { return !events.empty(); }));
    EXPECT_EQ(Names(), std::vector<std::string>{"not-shown:NotReady"});

    struct Round {
        bool finish;
        std::vector<std::string> expected;
    };
    // The same video serves both rounds: finishing it pays before it closes, while closing it
    // early goes straight from shown to closed.
    const Round rounds[] = {
        {true, {"loaded", "shown", "reward:gold:10", "closed"}},
        {false, {"loaded", "shown", "closed"}},
    };
    for (const auto& round : rounds) {
        events.clear();
        video->Load();
        // IsLoaded can turn true before the posted "loaded" event has landed, so the full list is
        // compared only once "closed" is in.
        ASSERT_TRUE(RunUntil([&] { return video->IsLoaded(); }));
        video->Show();
        Frames(120);
        ASSERT_TRUE(network.Showing().has_value());  // stays until told
        round.finish ? network.FinishShowing() : network.CloseShowing();
        ASSERT_TRUE(RunUntil([&] { return Has("closed"); }));
        EXPECT_EQ(Names(), round.expected);
    }

    // Only one ad is on screen at a time.
    events.clear();
    video->Load();
    other->Load();
    ASSERT_TRUE(RunUntil([&] { return video->IsLoaded() && other->IsLoaded(); }));
    video->Show();
    other->Show();
    Frames(2);
    EXPECT_TRUE(Has("not-shown:AlreadyShowing"));
    // A refused show does not use up the load.
    EXPECT_TRUE(other->IsLoaded());
    EXPECT_TRUE(offMain);
}

TEST_F(AdsTest, FillFollowsTheRateAndIsTheSameForASeed) {
    // Writes the outcome of 24 loads as a string of F and -. Each call builds a new network, so
    // the sequence for a seed starts from its beginning.
    auto pattern = [&](double rate, uint32_t seed) {
        sdk::SimulatedAdSettings s;
        s.fillRate = rate;
        s.loadDelaySeconds = 0;
        s.seed = seed;
        sdk::SimulatedAdNetwork network(s);
        auto ad = network.CreateAd(AdFormat::INTERSTITIAL, "unit");
        ad->SetCallbacks(Recording());
        std::string fills;
        for (int i = 0; i < 24; ++i) {
            // The wait below ends on any event, so what is left from the last round has to go
            // first.
            events.clear();
            ad->Load();
            EXPECT_TRUE(RunUntil([&] { return !events.empty(); }));
            fills += events.back().what == "loaded" ? 'F' : '-';
            if (ad->IsLoaded()) {
                // A filled ad is shown and closed before the next load. Waiting for "closed" keeps
                // its late events out of the next round, where they would pass for an answer to
                // the load.
                ad->Show();
                network.CloseShowing();
                RunUntil([&] { return Has("closed"); });
            }
        }
        return fills;
    };
    EXPECT_EQ(pattern(1.0, 1), std::string(24, 'F'));
    EXPECT_EQ(pattern(0.0, 1), std::string(24, '-'));
    std::string half = pattern(0.5, 7);
    EXPECT_EQ(pattern(0.5, 7), half);
    // Both letters must occur, or a network that ignored the 0.5 rate and always gave the same
    // answer would still pass the repeat check.
    EXPECT_NE(half.find('F'), std::string::npos);
    EXPECT_NE(half.find('-'), std::string::npos);
    EXPECT_NE(pattern(0.5, 8), half);
}

TEST_F(AdsTest, ADestroyedAdHearsNothingAndBadRequestsFail) {
    sdk::SimulatedAdNetwork network;
    {
        // The ad goes out of scope right after its request, so whatever that load would report has
        // nobody to go to. The final list must hold only the failure of the ad with the empty
        // unit.
        auto ad = network.CreateAd(AdFormat::INTERSTITIAL, "unit");
        ad->SetCallbacks(Recording());
        ad->Load();
    }
    auto empty = network.CreateAd(AdFormat::REWARDED, "");
    empty->SetCallbacks(Recording());
    empty->Load();
    // Turns true only if the callback ran, and ran off the main thread. It is atomic because
    // another thread writes it.
    std::atomic<bool> initialised{false};
    network.Initialize("app-id", [&] { initialised = !engine::MainThread::IsMainThread(); });
    Frames(120);
    EXPECT_EQ(Names(), std::vector<std::string>{"failed:InvalidRequest"});
    EXPECT_TRUE(network.IsInitialized());
    EXPECT_TRUE(initialised);
}

}  // namespace
