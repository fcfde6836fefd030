// Advertising: each placement kept loaded, reloaded after a close, retried after failures, and
// taken up again when remote configuration changes; rewards paid only to who is still there.

#include "ServicesTestSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "game/services/ExponentialBackoff.h"

namespace {
using namespace servicestest;

// A list item that asks for a video.
class ListItem : public engine::Component {};

// Stands in for the player by running the script actions that end the ad on screen. The result of
// Find is used directly, so the actions must be registered before either helper is called.
class AdManagerTest : public ServicesTest {
  protected:
    // Ends the ad early, without a reward.
    void CloseAd() { engine::ScriptActions::Find("ad-close")->run({}); }
    // Plays the ad to its end, so a rewarded video reports its reward.
    void FinishAd() { engine::ScriptActions::Find("ad-finish")->run({}); }
};

// Follows one ad through load, show, close and reload, first by state and then by the exact order
// of the logged lines.
TEST_F(AdManagerTest, AClosedInterstitialIsFollowedByANewRequest) {
    Install("{}", {{"interstitial", Filled(0.5, 0)}});
    AdManager::Init();
    EXPECT_FALSE(AdManager::IsInterstitialLoaded());  // loading
    ASSERT_TRUE(RunUntil([] { return AdManager::IsInterstitialLoaded(); }));
    AdManager::ShowInterstitial();
    EXPECT_FALSE(AdManager::IsInterstitialLoaded());  // on screen
    ASSERT_TRUE(Sdk().ads->Showing().has_value());
    CloseAd();
    ASSERT_TRUE(RunUntil([] { return AdManager::IsInterstitialLoaded(); }));
    const std::vector<std::string> expected = {"interstitial request", "interstitial loaded",
                                               "interstitial show",    "interstitial closed",
                                               "interstitial request", "interstitial loaded"};
    // Init requests the rewarded placements too, so their lines are filtered out before the order
    // is compared.
    std::vector<std::string> interstitial;
    for (const auto& l : AdLines()) {
        if (l.starts_with("interstitial")) {
            interstitial.push_back(l);
        }
    }
    EXPECT_EQ(interstitial, expected);
}

TEST_F(AdManagerTest, AFailedLoadRetriesAfterThreeSecondsThenNine) {
    Install();  // fill 0
    AdManager::Init();
    // Runs frames in steps of 0.05 s and returns the running total of requests since Init, not
    // those made within the interval.
    auto requestsAfter = [this](double seconds) {
        Seconds(seconds, 0.05);
        return Count(AdLines(), "interstitial request");
    };
    EXPECT_EQ(requestsAfter(0.1), 1u);
    // Failed after the load delay; retried 3 s later.
    EXPECT_EQ(requestsAfter(3.0), 1u);
    // The checks fall at 0.1, 3.1, 4.3, 12.3 and 14.8 s in total. With a load delay of d the
    // second request goes out at d + 3 and the third at 2d + 12; a delay of 1 s gives 4 and 14,
    // each between two checks.
    EXPECT_EQ(requestsAfter(1.2), 2u);
    EXPECT_EQ(requestsAfter(8.0), 2u);
    EXPECT_EQ(requestsAfter(2.5), 3u);
    // The third request is out by now but has not failed yet, so two failures are counted.
    EXPECT_EQ(AdManager::InterstitialBackoff()->Failures(), 2);
}

TEST_F(AdManagerTest, ConfigLoadedWhileARetryWaitsKeepsOneChainOfRetries) {
    Install("{}");
    AdManager::Init();
    Seconds(1.5, 0.05);  // the first load failed; a retry waits
    ASSERT_EQ(AdManager::InterstitialBackoff()->PendingRetries(), 1);
    // Config-loaded starts a fresh request while a retry is waiting. Unless that retry is
    // cancelled, two chains would go on side by side and the number of requests would double.
    MyEventSystem::TriggerConfigLoaded();
    EXPECT_EQ(AdManager::InterstitialBackoff()->PendingRetries(), 0);
    // From here one request per retry: 3 s, 9 s and 27 s after each failure.
    engine::EventLog::ClearCaptured();
    // With a load delay of d after the fresh request, retries come at d + 3, 2d + 12 and 3d + 39
    // s, which makes three within the minute. The next wait is 81 s, so exactly one retry is left
    // pending at the end.
    Seconds(60, 0.05);
    EXPECT_EQ(Count(AdLines(), "interstitial request"), 3u);
    EXPECT_EQ(AdManager::InterstitialBackoff()->PendingRetries(), 1);
}

TEST_F(AdManagerTest, ANewInterstitialIdReplacesTheLoadedAdAtTheNextConfigLoaded) {
    // The new id sits in the remote configuration and has no effect until the values are activated
    // further down.
    Install(R"({"androidInterstitialAdId": "unit-two"})", {{"interstitial", Filled(0.2)}});
    AdManager::Init();
    ASSERT_TRUE(RunUntil([] { return AdManager::IsInterstitialLoaded(); }));
    // The first request went out before any remote value was active, so it used the built-in id.
    EXPECT_EQ(AdManager::LastRequestedInterstitialId(), "local-android-interstitial");
    // The same id again: the loaded ad stays.
    MyEventSystem::TriggerConfigLoaded();
    EXPECT_TRUE(AdManager::IsInterstitialLoaded());
    // Still the request from Init: config-loaded alone does not throw away a loaded ad.
    EXPECT_EQ(Count(AdLines(), "interstitial request"), 1u);

    ServicesManager::CheckInit();
    ASSERT_TRUE(RunUntil([] { return ServicesManager::HasSeverConfig(); }));
    ServicesManager::ActivateConfig();  // raises config-loaded
    EXPECT_EQ(AdManager::LastRequestedInterstitialId(), "unit-two");
    // The ad loaded under the old id is dropped at once, and the new one is still loading.
    EXPECT_FALSE(AdManager::IsInterstitialLoaded());
    EXPECT_EQ(Count(AdLines(), "interstitial request"), 2u);
}

// Shows the same video twice, closed early and then finished, and afterwards a slot video, to see
// that each callback pays for its own ad only.
TEST_F(AdManagerTest, RewardsAreAvailableOnlyWhenLoadedAndPaidOnlyForAFinishedVideo) {
    Install("{}", {{"reward", Filled(0.2, 0)}, {"slotReward", Filled(0.2, 0)}});
    AdManager::Init();
    EXPECT_FALSE(AdManager::IsRewardLoaded());
    ASSERT_TRUE(
        RunUntil([] { return AdManager::IsRewardLoaded() && AdManager::IsSlotRewardLoaded(); }));

    int paid = 0;
    AdManager::ShowReward([&](const sdk::AdReward&) { ++paid; });
    EXPECT_FALSE(AdManager::IsRewardLoaded());  // on screen
    CloseAd();                                  // closed early: nothing earned
    // Waiting for the reload runs frames, so a reward wrongly posted by the early close would have
    // arrived before the count is checked.
    ASSERT_TRUE(RunUntil([] { return AdManager::IsRewardLoaded(); }));
    EXPECT_EQ(paid, 0);

    AdManager::ShowReward([&](const sdk::AdReward&) { ++paid; });
    FinishAd();
    // Not inside the network's call: on the main thread, in a later frame.
    EXPECT_EQ(paid, 0);
    ASSERT_TRUE(RunUntil([] { return AdManager::IsRewardLoaded(); }));
    EXPECT_EQ(paid, 1);

    // A separate counter shows that the earlier callback is not kept and paid again by the other
    // placement.
    int slotPaid = 0;
    AdManager::ShowSlotReward([&](const sdk::AdReward&) { ++slotPaid; });
    FinishAd();
    ASSERT_TRUE(RunUntil([] { return AdManager::IsSlotRewardLoaded(); }));
    EXPECT_EQ(slotPaid, 1);
    EXPECT_EQ(paid, 1);
    const auto lines = AdLines();
    // The reward video was shown twice but finished once, so one line is expected.
    EXPECT_EQ(Count(lines, "reward rewarded"), 1u);
    EXPECT_EQ(Count(lines, "slotReward rewarded"), 1u);
}

TEST_F(AdManagerTest, ARewardForAComponentThatIsGoneIsDropped) {
    Install("{}", {{"reward", Filled(0.2, 0)}});
    AdManager::Init();
    ASSERT_TRUE(RunUntil([] { return AdManager::IsRewardLoaded(); }));
    engine::GameObject* item = engine::GameObject::Create("ListItem");
    auto& target = item->AddComponent<ListItem>();
    bool paid = false;
    // Bound ties the callback to the component: once the component is gone the wrapped function is
    // not called, which keeps it from touching a dead object.
    AdManager::ShowReward(AdManager::Bound(&target, [&](const sdk::AdReward&) { paid = true; }));
    // The list is rebuilt while the video plays.
    engine::Destroy(item);
    // Lets the removal take effect before the video finishes.
    Frames(2);
    FinishAd();
    ASSERT_TRUE(RunUntil([] { return AdManager::IsRewardLoaded(); }));
    EXPECT_FALSE(paid);
    // The network did report the reward, so it was dropped on the game's side and not lost
    // earlier.
    EXPECT_EQ(Count(AdLines(), "reward rewarded"), 1u);
}

TEST_F(AdManagerTest, AVideoThatFailsToShowPaysNothingAndIsRequestedAgain) {
    auto failing = Filled(0.2, 0);
    // The ad still loads as usual; only showing it fails.
    failing.showFails = true;
    Install("{}", {{"reward", failing}});
    AdManager::Init();
    ASSERT_TRUE(RunUntil([] { return AdManager::IsRewardLoaded(); }));
    bool paid = false;
    AdManager::ShowReward([&](const sdk::AdReward&) { paid = true; });
    ASSERT_TRUE(RunUntil([] { return AdManager::IsRewardLoaded(); }));
    EXPECT_FALSE(paid);
    EXPECT_EQ(Count(AdLines(), "reward failedToShow"), 1u);
    // One request from Init and one after the failed show: a failure to show leads to a new
    // request just as a close does.
    EXPECT_EQ(Count(AdLines(), "reward request"), 2u);
}

TEST_F(AdManagerTest, WithoutAnAdNetworkNothingLoadsAndNothingBreaks) {
    // Install is not called here, so Init finds no ad network to ask.
    AdManager::Init();
    Frames(10);
    EXPECT_FALSE(AdManager::IsInterstitialLoaded());
    EXPECT_FALSE(AdManager::IsRewardLoaded());
    bool paid = false;
    // With nothing loaded, a show request is simply ignored and its callback is not kept for
    // later.
    AdManager::ShowReward([&](const sdk::AdReward&) { paid = true; });
    AdManager::ShowInterstitial();
    Frames(10);
    EXPECT_FALSE(paid);
    // Reset also has to cope with a manager that never had any ads.
    AdManager::Reset();
}

}  // namespace
