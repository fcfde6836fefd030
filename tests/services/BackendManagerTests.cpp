// The services' start-up: its order, listeners hooked once, push messages, and the rules of
// the interstitial between levels.

#include "ServicesTestSupport.h"
#include "engine/scene/UIEvents.h"
#include "game/services/PlayGamesConfiguration.h"
#include "game/services/RemoteConfigManager.h"
#include "game/services/VersionChecker.h"

namespace {
using namespace servicestest;

// The tests drive start-up through BackendManager::Initialize, which a menu may call repeatedly,
// and read its effects from the event log and the settings.
class BackendManagerTest : public ServicesTest {};

TEST_F(BackendManagerTest, StartsAdsThenTheServicesCheckThenGameServicesInOrder) {
    Install();
    int assets = 0;
    // The three hooks are, in order, the current level, the announcement and the assets. Empty
    // ones are allowed; the third is run during Initialize.
    BackendManager::SetHooks({{}, {}, [&] { ++assets; }});
    // Keeps analytics lines out of the log, so the exact order below consists of ad and service
    // lines alone.
    AnalyticsLogger::LOGGING_ENABLED = false;
    BackendManager::Initialize();

    std::vector<std::string> order;
    for (const auto& line : engine::EventLog::Captured()) {
        order.push_back(line.value("kind", "") + " " + line.value("name", ""));
    }
    // The three video and interstitial requests, then the check, then the platform.
    const std::vector<std::string> expected = {"ad request", "ad request", "ad request",
                                               "service checkDependencies", "service gameServices"};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(AdManager::IsInitialized());
    EXPECT_TRUE(PlayGamesConfiguration::IsInitialized());
    EXPECT_EQ(assets, 1);
    // The check answers later: this call cannot have seen the services up.
    EXPECT_FALSE(BackendManager::Initialized());

    ASSERT_TRUE(RunUntil([] { return ServicesManager::Available(); }));
    // Initialized turns true only in a call that finds the services available, so a second call is
    // needed after the check has answered.
    BackendManager::Initialize();
    EXPECT_TRUE(BackendManager::Initialized());
    // Analytics switched off: no analytics line at all, screen or event.
    AnalyticsLogger::SetScreen("MainMenu", "MainMenu");
    AnalyticsLogger::LogLevelStart("Story0");
    // Goes past AnalyticsLogger straight to the service, to show that the switch has reached the
    // service as well.
    Sdk().analytics->LogEvent("level_start");
    EXPECT_TRUE(Lines("analytics").empty());
}

TEST_F(BackendManagerTest, TwoMenuCreationsBeforeTheServicesAreUpHookEverythingOnce) {
    sdk::ServicesSettings slow;
    // The check takes 2 s, so it is still pending when Initialize is called the second time five
    // frames later.
    slow.checkDelay = 2;
    Install("{}", {}, slow);
    BackendManager::Initialize();
    Frames(5);
    BackendManager::Initialize();
    EXPECT_FALSE(ServicesManager::Available());
    // The listeners are hooked although the services are not up yet.
    EXPECT_TRUE(BackendManager::ListenersAdded());
    // Asked once only, though asked twice.
    EXPECT_EQ(Count(Lines("service"), "checkDependencies"), 1u);

    engine::UIEvents::Send("MaybeShowAd");
    // A listener hooked twice would count 2 for this single event.
    EXPECT_EQ(BackendManager::levelStarts, 1);

    engine::LogCapture log;
    sdk::PushMessage m;
    m.from = "console";
    Sdk().push->Deliver(m);
    Frames(3);
    EXPECT_EQ(log.Count("Received a new message from: console"), 1u);

    int announcements = 0;
    // The hooks are replaced after Initialize, so the listener has to use the hook set at the time
    // of the event and not one captured earlier.
    BackendManager::SetHooks({{}, [&] { ++announcements; }, {}});
    engine::UIEvents::Send("ShowAnnouncement");
    EXPECT_EQ(announcements, 1);
}

TEST_F(BackendManagerTest, ThePushTopicIsSubscribedOnceTheTokenArrives) {
    Install();
    BackendManager::Initialize();
    ASSERT_TRUE(RunUntil([] {
        // The list of topics belongs to the local implementation and not to the general push
        // interface, hence the cast.
        auto* push = dynamic_cast<sdk::LocalPushMessaging*>(ServicesManager::Sdk()->push.get());
        auto topics = push->Topics();
        return std::find(topics.begin(), topics.end(), "PUSH_RC") != topics.end();
    }));
    // Frames have passed until the topic appeared, and the subscription must still have been made
    // once.
    EXPECT_EQ(Count(Lines("service", "topic"), "subscribe PUSH_RC"), 1u);
}

// A push message with CONFIG_STATE in one run; the next start fetches past the cache and
// clears the setting.
TEST_F(BackendManagerTest, APushMessageWithConfigStateMakesTheNextStartFetchAfresh) {
    Install(R"({"adChance": 0.5})");
    StartAndActivate();
    // The first start fetched with the default cache age.
    EXPECT_EQ(Count(Lines("service", "cacheAge"), "fetch default"), 1u);
    // The message below is addressed to a topic, so sending it before the subscription exists
    // would lose it.
    ASSERT_TRUE(RunUntil([] {
        auto* push = dynamic_cast<sdk::LocalPushMessaging*>(ServicesManager::Sdk()->push.get());
        return !push->Topics().empty();
    }));
    const engine::ScriptAction* action = engine::ScriptActions::Find("push-message");
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->run({"/topics/PUSH_RC", "CONFIG_STATE=1"}).Ok());
    // The setting is written some frames after the action returns, so its result alone is not
    // enough to go on.
    ASSERT_TRUE(RunUntil([] { return engine::Settings::GetInt("CONFIG_STATE") == 1; }));

    // The next start of the game.
    StopEngine();
    // Reads the settings again from storage, so the next check shows that the value was saved and
    // did not merely survive in memory.
    engine::Settings::Reload();
    EXPECT_EQ(engine::Settings::GetInt("CONFIG_STATE"), 1);
    // The first start logged a fetch too; clearing makes the counts below belong to the second
    // start.
    engine::EventLog::ClearCaptured();
    StartEngine();
    std::ofstream(dir / "remote.json") << R"({"adChance": 0.75})";
    Install(R"({"adChance": 0.75})");
    StartAndActivate();
    // The stored CONFIG_STATE of 1 turns the cache age from the default into 0, which forces a
    // real fetch.
    EXPECT_EQ(Count(Lines("service", "cacheAge"), "fetch 0"), 1u);
    // Back to 0, so a further start would use the default cache age again.
    EXPECT_EQ(engine::Settings::GetInt("CONFIG_STATE"), 0);
    // Fresh values, though the kept copy was well within its cache age.
    EXPECT_DOUBLE_EQ(ServicesManager::GetDouble("adChance"), 0.75);
}

TEST_F(BackendManagerTest, AMessageDroppedInThePushInboxIsRead) {
    Install();
    BackendManager::Initialize();
    const fs::path inbox = dir / "data" / "push";
    fs::create_directories(inbox);
    // Written under a name with a leading dot and renamed when complete, so the inbox reader can't
    // pick up half a message. The temporary stream is closed at the end of this statement, before
    // the rename.
    std::ofstream(inbox / ".m1.json")
        << R"({"from": "console", "to": "/topics/PUSH_RC", "data": {"CONFIG_STATE": "1"}})";
    // A rename within one folder is a single step, so the file appears under its final name with
    // all its content.
    fs::rename(inbox / ".m1.json", inbox / "m1.json");
    engine::LogCapture log;
    ASSERT_TRUE(RunUntil([] { return engine::Settings::GetInt("CONFIG_STATE") == 1; }));
    EXPECT_EQ(log.Count("Received a new message from: console"), 1u);
    EXPECT_FALSE(fs::exists(inbox / "m1.json"));  // read once
}

TEST_F(BackendManagerTest, APushMessageWithoutConfigStateOnlyLogs) {
    Install();
    BackendManager::Initialize();
    engine::LogCapture log;
    // Without a topic the first argument is already data, and the message is delivered directly
    // with "script" as its sender.
    ASSERT_TRUE(engine::ScriptActions::Find("push-message")->run({"OTHER=1"}).Ok());
    Frames(3);
    EXPECT_EQ(log.Count("Received a new message from: script"), 1u);
    // Checks for the key itself, as reading the number could not tell a missing setting from a
    // stored 0.
    EXPECT_FALSE(engine::Settings::HasKey("CONFIG_STATE"));
}

TEST_F(BackendManagerTest, ATesterBuildSetsTheTesterProperty) {
    // An ordinary version and the tester version go through the same start-up; the property is
    // expected for 10000 alone.
    for (const char* version : {"1.1", "10000"}) {
        SCOPED_TRACE(version);
        VersionChecker::appVersion = version;
        Install();
        BackendManager::Initialize();
        ASSERT_TRUE(RunUntil([] { return ServicesManager::Available(); }));
        EXPECT_EQ(Count(Lines("analytics", "property"), "user_property tester"),
                  std::string_view(version) == "10000" ? 1u : 0u);
        // A new engine and an empty log for the second version, so its count does not include
        // lines from the first.
        StopEngine();
        engine::EventLog::ClearCaptured();
        StartEngine();
    }
    // The version is static and would otherwise carry over into later tests.
    VersionChecker::appVersion = VersionChecker::APP_VERSION;
}

// "MaybeShowAd": the four conditions in their order, as a table.
TEST_F(BackendManagerTest, TheInterstitialShowsOnlyWhenEveryConditionHolds) {
    struct Case {
        const char* what;
        std::optional<BackendManager::LevelInfo> level;
        int startsBefore;  // level starts earlier in the run
        double adChance;
        bool filled;
        bool shows;
    };
    using L = BackendManager::LevelInfo;
    // Rows mostly differ from a showing one in a single condition. Story levels need at least
    // number 2, the level start must not be the first of the run, the chance must allow it and an
    // ad must be loaded. Chances of 0 and 1 take the luck out of the draw.
    const Case cases[] = {
        {"story level 1 is below the minimum", L{true, 1}, 1, 1.0, true, false},
        {"story level 2 is the minimum", L{true, 2}, 1, 1.0, true, true},
        {"the first level start of a run", L{true, 5}, 0, 1.0, true, false},
        {"story level 5, second start", L{true, 5}, 1, 1.0, true, true},
        {"a special mode has no minimum", L{false, 0}, 1, 1.0, true, true},
        {"adChance 0", L{true, 5}, 1, 0.0, true, false},
        {"adChance 0 in a special mode", L{false, 0}, 3, 0.0, true, false},
        {"no level chosen", std::nullopt, 1, 1.0, true, false},
        {"no interstitial loaded", L{true, 5}, 1, 1.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, sdk::SimulatedPlacement> ads;
        if (c.filled) {
            ads["interstitial"] = Filled(0.1);
        }
        // to_string writes 1.0 as 1.000000, which is a valid JSON number.
        Install(R"({"adChance": )" + std::to_string(c.adChance) + "}", ads);
        BackendManager::SetHooks({[&c] { return c.level; }, {}, {}});
        StartAndActivate();
        // Gives the interstitial time to load, so that a row without an ad fails for its own
        // reason and not because loading was slow.
        Frames(30);
        EXPECT_EQ(AdManager::IsInterstitialLoaded(), c.filled);
        // The level hook returns nothing here, so these starts are counted but can't use up the
        // loaded ad.
        for (int i = 0; i < c.startsBefore; ++i) {
            // Earlier starts of the run, with no ad possible.
            BackendManager::SetHooks({[] { return std::nullopt; }, {}, {}});
            engine::UIEvents::Send("MaybeShowAd");
        }
        BackendManager::SetHooks({[&c] { return c.level; }, {}, {}});
        engine::EventLog::ClearCaptured();
        engine::UIEvents::Send("MaybeShowAd");
        // Every start is counted, whether or not an ad shows, and the count begins at zero in each
        // row. With no earlier start it reaches 1 and no ad is due; with one it reaches 2.
        EXPECT_EQ(BackendManager::levelStarts, c.startsBefore + 1);
        EXPECT_EQ(Count(AdLines(), "interstitial show"), c.shows ? 1u : 0u);
        // The log and the state of the ad service must agree on whether something is on screen.
        EXPECT_EQ(Sdk().ads->Showing().has_value(), c.shows);
        StopEngine();
        engine::EventLog::ClearCaptured();
        // Each case fetches its own values, not the copy the last case kept.
        fs::remove(dir / "data" / sdk::LocalRemoteConfig::CACHE_FILE_NAME);
        // Leaves a running engine for the next row, and after the last one for the fixture's
        // tear-down.
        StartEngine();
    }
}

}  // namespace
