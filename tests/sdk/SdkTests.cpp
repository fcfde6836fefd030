// The bundle of local services: every fire-and-forget call is safe in any order, twice, before
// anything is set up and without an engine; the script actions reach the services.

#include "SdkTestSupport.h"
#include "engine/scene/Script.h"
#include "sdk/Sdk.h"

namespace {
using namespace sdktest;

// Each call is made through the service pointers of the bundle, so a crash or a hang in a service
// fails the test even where no result is checked.
class SdkBundleTest : public SdkTest {};

// Every call the game makes without waiting for an answer, with throwaway arguments.
void CallEverything(sdk::Sdk& s, sdk::Ad* ad) {
    s.analytics->LogEvent("level_start", {{"level_name", "Story1"}});
    s.analytics->SetCurrentScreen("MainMenu", "MainMenu");
    s.analytics->SetUserProperty("tester", "true");
    s.crashes->LogException("FormatException", "goldPerPoint");
    // An empty callback must be accepted here and in the other calls below that take one.
    s.remoteConfig->Fetch({});
    s.remoteConfig->Activate();
    s.storage->Download("levelData.ld", "levelData.ld", {});
    // The id comes from no Download call, so cancelling something unknown has to be harmless.
    s.storage->Cancel(12345);
    s.gameServices->UnlockAchievement("ACH_MATCH_4");
    s.gameServices->IncrementAchievement("ACH_RED_MATCHES_1", 1);
    s.gameServices->ReportScore("LB_Survivor_EIGHT", 100);
    s.gameServices->CommitSavedGame(sdk::SavedGame{}, {}, {1, 2, 3});
    s.gameServices->DiscardSavedGame(sdk::SavedGame{});
    s.gameServices->SignOut();
    if (ad != nullptr) {
        // Show comes before Load on purpose: on the first round the ad has never been loaded.
        ad->Show();
        ad->Load();
    }
    s.ads->CloseShowing();
    s.ads->FinishShowing();
    s.push->Subscribe("PUSH_RC");
    s.push->Unsubscribe("PUSH_RC");
    s.push->Deliver({});
    s.assetDelivery->RetrievePack("nothing");
    s.assetDelivery->RemovePack("nothing");
    s.share->Share({}, {});
    s.dependencies->CheckAndFix({});
}

// The two rounds run before Initialize, then 90 frames let their queued work play out while the
// engine and the bundle are both alive.
TEST_F(SdkBundleTest, FireAndForgetCallsAreSafeInAnyOrderTwiceAndBeforeSetUp) {
    const sdk::SdkConfig config;
    auto s = sdk::CreateLocalSdk(config);
    auto ad = s->ads->CreateAd(sdk::AdFormat::INTERSTITIAL, "unit");
    // The second round follows without a frame between, so it meets whatever the first left
    // pending.
    CallEverything(*s, ad.get());
    CallEverything(*s, ad.get());
    Frames(90);
    s->ads->Initialize("app");
    s->ads->Initialize("app");
    Frames(2);
    EXPECT_TRUE(s->ads->IsInitialized());
    // CallEverything signs out but never in, so no session can exist at this point.
    EXPECT_FALSE(s->gameServices->IsSignedIn());
    // Torn down with work still queued: nothing hangs or is touched afterwards.
    s->storage->Download("levelData.ld", "levelData.ld", {});
    s->gameServices->SignIn({});
    // The bundle goes while `ad` is still held, so the ad's own destructor later runs without the
    // bundle that created it.
    s.reset();
    Frames(2);
}

TEST_F(SdkBundleTest, WithoutAnEngineCallsAreSafeAndNothingArrives) {
    // TearDown resets the same pointer again, which has no effect once it is empty.
    engine.reset();
    const sdk::SdkConfig config;
    auto s = sdk::CreateLocalSdk(config);
    auto ad = s->ads->CreateAd(sdk::AdFormat::REWARDED, "unit");
    // Shared by both callbacks and checked after the bundle is destroyed, so an answer delivered
    // during tear-down would be caught too.
    bool called = false;
    s->remoteConfig->Fetch([&](const sdk::FetchResult&) { called = true; });
    s->dependencies->CheckAndFix([&](sdk::DependencyStatus) { called = true; });
    CallEverything(*s, ad.get());
    s.reset();
    EXPECT_FALSE(called);
}

TEST_F(SdkBundleTest, TheDependencyCheckAnswersAsConfigured) {
    // Runs the check once for a device with the services and once without; a fresh bundle per pass
    // keeps the answers apart.
    for (bool available : {true, false}) {
        sdk::SdkConfig config;
        config.services.available = available;
        auto s = sdk::CreateLocalSdk(config);
        std::optional<sdk::DependencyStatus> got;
        s->dependencies->CheckAndFix([&](sdk::DependencyStatus st) { got = st; });
        // The answer arrives in a later frame, so frames are run until it is there; stopping on
        // failure protects the dereference of `got` below.
        ASSERT_TRUE(RunUntil([&] { return got.has_value(); }));
        // Compares two booleans: with `available` false, any status other than AVAILABLE passes.
        EXPECT_EQ(*got == sdk::DependencyStatus::AVAILABLE, available);
    }
}

TEST_F(SdkBundleTest, ScriptActionsDeliverPushMessagesAndDriveTheAdOnScreen) {
    sdk::SdkConfig config;
    // No load delay, so the wait for the video below is short.
    config.ads.loadDelaySeconds = 0;
    config.ads.rewardedSeconds = 0;
    auto s = sdk::CreateLocalSdk(config);
    // Needs to come before the script is parsed, because parsing already checks the names and
    // arguments of these actions.
    sdk::RegisterScriptActions(*s);

    std::vector<std::map<std::string, std::string>> data;
    sdk::PushListener l;
    l.onMessage = [&](const sdk::PushMessage& m) {
        // The message is captured by value because the closure runs after this call has returned;
        // `data` is then changed only when the main thread runs its posted work.
        engine::MainThread::Post([&data, m] { data.push_back(m.data); });
    };
    s->push->AddListener(l);
    s->push->Subscribe("PUSH_RC");
    // Atomic, so the count holds whichever thread reports the reward.
    std::atomic<int> rewards{0};
    auto video = s->ads->CreateAd(sdk::AdFormat::REWARDED, "unit");
    sdk::AdCallbacks c;
    c.onEarnedReward = [&](const sdk::AdReward&) { ++rewards; };
    video->SetCallbacks(c);
    video->Load();
    ASSERT_TRUE(RunUntil([&] { return video->IsLoaded(); }));
    // Puts a video on screen, which the script's ad-finish then ends with its reward.
    video->Show();

    // All three lines are due at 0, so one RunDue(0) runs them. The argument note=a=b splits at
    // its first equals sign, giving key "note" and value "a=b". The message for OTHER has no
    // subscriber and must not reach the listener.
    auto script = engine::Script::Parse(
        "at 0 push-message /topics/PUSH_RC CONFIG_STATE=1 note=a=b\n"
        "at 0 push-message /topics/OTHER CONFIG_STATE=2\n"
        "at 0 ad-finish\n");
    ASSERT_TRUE(script.Ok()) << script.GetError().message;
    ASSERT_TRUE(script->RunDue(0).Ok());
    // Lets the closure posted by the listener run before `data` is read.
    Frames(2);
    // Size 1 proves that the OTHER message was dropped, and stopping here on failure guards the
    // index below.
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].at("CONFIG_STATE"), "1");
    EXPECT_EQ(data[0].at("note"), "a=b");
    EXPECT_EQ(rewards.load(), 1);
    EXPECT_FALSE(s->ads->Showing().has_value());

    // In order: no arguments, a word without an equals sign, an empty key, and an argument for an
    // action that takes none. They are refused when parsed, before anything runs.
    for (const char* bad : {"at 0 push-message\n", "at 0 push-message novalue\n",
                            "at 0 push-message =x\n", "at 0 ad-close now\n"}) {
        EXPECT_FALSE(engine::Script::Parse(bad).Ok()) << bad;
    }
}

}  // namespace
