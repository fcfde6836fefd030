// Analytics and crash reporting: JSON lines in the data folder and the event log.

#include <sstream>

#include <nlohmann/json.hpp>

#include "SdkTestSupport.h"
#include "engine/scene/EventLog.h"
#include "sdk/Analytics.h"

namespace {
using namespace sdktest;
using nlohmann::json;

// Makes calls on the local analytics and crash reporter and reads the outcome back from two
// places: the file of JSON lines in the test's folder and the captured event log. Capture is
// static state shared by the tests in this process, so the fixture switches it on and empties it
// before a test, and switches it off and empties it again afterwards. The tests then compare the
// two records, count the warnings for refused input, and check what happens to a file that has
// grown too big.
class AnalyticsTest : public SdkTest {
  protected:
    void SetUp() override {
        SdkTest::SetUp();
        engine::EventLog::SetCapture(true);
        engine::EventLog::ClearCaptured();
    }
    void TearDown() override {
        engine::EventLog::SetCapture(false);
        engine::EventLog::ClearCaptured();
        SdkTest::TearDown();
    }
    // Parses one JSON value per line. The ordered type keeps keys as they stand in the file, while
    // plain json would sort them and break the comparisons with dumped text. A line that is not
    // JSON throws and so fails the test.
    std::vector<nlohmann::ordered_json> Lines(const char* name) const {
        std::vector<nlohmann::ordered_json> out;
        std::istringstream in(Read(dir / name));
        for (std::string line; std::getline(in, line);) {
            out.push_back(nlohmann::ordered_json::parse(line));
        }
        return out;
    }
};

TEST_F(AnalyticsTest, CallsBecomeLinesAndEventLogEntries) {
    sdk::LocalAnalytics analytics;
    // The integers are given as int64_t so that they are written as 0, which the dumped text below
    // expects, and not as false or 0.0.
    analytics.LogEvent(sdk::EVENT_LEVEL_END, {{std::string(sdk::PARAMETER_LEVEL_NAME), "Story4"},
                                              {std::string(sdk::PARAMETER_SUCCESS), int64_t{0}},
                                              {"stars_earned", int64_t{0}},
                                              {"time_used", 12.5},
                                              {"sucker_layout", "EIGHT"}});
    analytics.SetCurrentScreen("InLevel", "Playing");
    analytics.SetUserProperty("tester", "true");

    // Read while the analytics object is still alive, so a record has to be in the file by the
    // time its call returns.
    auto lines = Lines(sdk::LocalAnalytics::FILE_NAME);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["type"], "event");
    EXPECT_EQ(lines[0]["name"], "level_end");
    // Parameters keep the order they were given in.
    EXPECT_EQ(lines[0]["params"].dump(),
              R"({"level_name":"Story4","success":0,"stars_earned":0,"time_used":12.5,)"
              R"("sucker_layout":"EIGHT"})");
    // The time comes from the running clock, so only the UTC suffix can be compared.
    EXPECT_TRUE(lines[0]["time"].get<std::string>().ends_with("Z"));
    EXPECT_EQ(lines[1]["type"], "screen_view");
    EXPECT_EQ(lines[1]["params"].dump(), R"({"screen_name":"InLevel","screen_class":"Playing"})");
    EXPECT_EQ(lines[2]["type"], "user_property");
    EXPECT_EQ(lines[2]["name"], "tester");
    EXPECT_EQ(lines[2]["value"], "true");

    const auto& log = engine::EventLog::Captured();
    ASSERT_EQ(log.size(), 3u);
    for (const auto& e : log) {
        EXPECT_EQ(e["kind"], "analytics");
    }
    EXPECT_EQ(log[0]["name"], "level_end");
    // In the event log the parameters sit beside kind and name, not under a "params" object as in
    // the file.
    EXPECT_EQ(log[0]["time_used"], 12.5);
    EXPECT_EQ(log[1]["name"], "screen_view");
    EXPECT_EQ(log[1]["screen_class"], "Playing");
    EXPECT_EQ(log[2]["name"], "user_property");
    // The entry's "name" already says which call it was, so the name of the property goes under
    // its own key.
    EXPECT_EQ(log[2]["property"], "tester");
}

TEST_F(AnalyticsTest, CallsThatBreakTheNamingRulesAreDroppedWithAWarning) {
    sdk::LocalAnalytics analytics;
    engine::LogCapture capture;
    // In turn: empty, starting with a digit, holding a space, holding a dash, and 41 characters
    // long.
    for (std::string bad : {std::string(), std::string("1st_event"), std::string("has space"),
                            std::string("dash-ed"), std::string(41, 'e')}) {
        analytics.LogEvent(bad);
    }
    analytics.SetUserProperty(std::string(25, 'p'), "x");
    // The bad parameter comes first to show that it takes no place in the limit. The 25 places go
    // to p0 up to p24, and p25 to p29 are cut. If the bad one were counted, p24 would be missing.
    std::vector<sdk::AnalyticsParameter> params = {{"bad name", int64_t{1}}};
    for (int i = 0; i < 30; ++i) {
        params.push_back({"p" + std::to_string(i), int64_t{i}});
    }
    analytics.LogEvent("kept", params);

    auto lines = Lines(sdk::LocalAnalytics::FILE_NAME);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["name"], "kept");
    EXPECT_EQ(lines[0]["params"].size(), sdk::MAX_PARAMETERS);
    EXPECT_FALSE(lines[0]["params"].contains("bad name"));
    EXPECT_TRUE(lines[0]["params"].contains("p24"));
    EXPECT_FALSE(lines[0]["params"].contains("p25"));
    // Six for the five refused events and the refused user property, one for the badly named
    // parameter, and five for the parameters over the limit (30 - 25).
    EXPECT_EQ(capture.CountLevel(engine::LogLevel::WARNING), 6u + 1u + 5u);
}

TEST_F(AnalyticsTest, NothingIsRecordedWhileCollectionIsOff) {
    sdk::LocalAnalytics analytics;
    analytics.SetCollectionEnabled(false);
    analytics.LogEvent("level_start");
    analytics.SetCurrentScreen("MainMenu", "MainMenu");
    analytics.SetUserProperty("tester", "true");
    // Calls made while collection was off are dropped and not held back: switching it on again
    // brings none of them out.
    analytics.SetCollectionEnabled(true);
    analytics.LogEvent("level_end");
    auto lines = Lines(sdk::LocalAnalytics::FILE_NAME);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["name"], "level_end");
    // The switch governs the event log as well as the file.
    EXPECT_EQ(engine::EventLog::Captured().size(), 1u);
}

TEST_F(AnalyticsTest, CrashReportsGoToTheirFileTheEventLogAndTheDebugLog) {
    sdk::LocalCrashReporter crashes;
    // Has to exist before the call below, since it is what the debug log text is looked up in.
    engine::LogCapture capture;
    crashes.LogException("SerializationException", "gameState.gd: truncated");
    auto lines = Lines(sdk::LocalCrashReporter::FILE_NAME);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["type"], "SerializationException");
    EXPECT_EQ(lines[0]["message"], "gameState.gd: truncated");
    EXPECT_TRUE(capture.Contains("gameState.gd: truncated"));
    ASSERT_EQ(engine::EventLog::Captured().size(), 1u);
    EXPECT_EQ(engine::EventLog::Captured()[0]["kind"], "crash");
}

TEST_F(AnalyticsTest, AnOversizedFileIsMovedAsideWhenFirstOpened) {
    // 200 characters and a line break make 201 bytes, well over the limit of 100 set below.
    Write(dir / sdk::LocalAnalytics::FILE_NAME, std::string(200, 'x') + "\n");
    sdk::LocalAnalyticsSettings s;
    s.maxFileBytes = 100;
    sdk::LocalAnalytics analytics(s);
    analytics.LogEvent("level_start");
    // The old content is not JSON and would throw in Lines, so this also shows that the new file
    // starts empty.
    EXPECT_EQ(Lines(sdk::LocalAnalytics::FILE_NAME).size(), 1u);
    // The old file is kept whole under the added suffix, not shortened to the limit.
    EXPECT_EQ(Read(dir / (std::string(sdk::LocalAnalytics::FILE_NAME) + ".1")).size(), 201u);
}

}  // namespace
