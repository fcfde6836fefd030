// Analytics: what each call sends, and that nothing is sent while the services are down or
// logging is off.

#include "ServicesTestSupport.h"

namespace {
using namespace servicestest;

// Reads what was sent from the captured event log, so the tests see an event as the service
// recorded it and not as the logger was called.
class AnalyticsLoggerTest : public ServicesTest {
  protected:
    // Returns the analytics lines since the log was last cleared. The frame, the times and the
    // kind are stripped, which leaves just the event and its parameters and allows an exact
    // comparison.
    std::vector<nlohmann::json> Analytics() const {
        std::vector<nlohmann::json> out;
        for (const auto& line : engine::EventLog::Captured()) {
            if (line.value("kind", "") == "analytics") {
                // Works on a copy, as the captured log itself must stay intact.
                nlohmann::json l = line;
                for (const char* k : {"frame", "time", "realtime", "kind"}) {
                    l.erase(k);
                }
                out.push_back(l);
            }
        }
        return out;
    }
    // Brings the services up and then empties the log, so lines written during start-up don't
    // count as sent by a test. A failed wait returns from this helper only, before the log is
    // cleared.
    void StartServices() {
        Install();
        ServicesManager::CheckInit();
        ASSERT_TRUE(RunUntil([] { return ServicesManager::Available(); }));
        engine::EventLog::ClearCaptured();
    }
};

// Pairs each call with the full JSON it should produce, so a missing, extra or renamed parameter
// fails the comparison.
TEST_F(AnalyticsLoggerTest, EachCallSendsItsEventWithItsParameters) {
    StartServices();
    struct Case {
        std::function<void()> call;
        nlohmann::json sent;
    };
    // A braced list of pairs that start with a string becomes a JSON object. Success follows from
    // the stars: 0 stars give success 0, 2 stars give 1. Using a power-up names it both as the
    // item and as the currency, with value 1, and a negative amount of gold keeps its sign. The
    // time 30.5 is exact in a float, so it compares equal after widening to double.
    const Case cases[] = {
        {[] { AnalyticsLogger::LogLevelStart("Story4"); },
         {{"name", "level_start"}, {"level_name", "Story4"}}},
        {[] { AnalyticsLogger::LogLevelComplete("Story4", 0, 12, 30.5f, 0.0f, "EIGHT"); },
         {{"name", "level_end"},
          {"level_name", "Story4"},
          {"success", 0},
          {"stars_earned", 0},
          {"points_earned", 12},
          {"time_used", 30.5},
          {"time_remaining", 0.0},
          {"sucker_layout", "EIGHT"}}},
        {[] { AnalyticsLogger::LogLevelComplete("SurvivorSIX", 2, 99, 1, 2, "SIX"); },
         {{"name", "level_end"},
          {"level_name", "SurvivorSIX"},
          {"success", 1},
          {"stars_earned", 2},
          {"points_earned", 99},
          {"time_used", 1.0},
          {"time_remaining", 2.0},
          {"sucker_layout", "SIX"}}},
        {[] { AnalyticsLogger::LogGoldSpent(400, "powered50"); },
         {{"name", "spend_virtual_currency"},
          {"item_name", "powered50"},
          {"virtual_currency_name", "gold"},
          {"value", 400}}},
        {[] { AnalyticsLogger::LogPowerupAcquired("powered50", 4); },
         {{"name", "earn_virtual_currency"}, {"virtual_currency_name", "powered50"}, {"value", 4}}},
        {[] { AnalyticsLogger::LogPowerupUsed("bonustime15"); },
         {{"name", "spend_virtual_currency"},
          {"item_name", "bonustime15"},
          {"virtual_currency_name", "bonustime15"},
          {"value", 1}}},
        {[] { AnalyticsLogger::LogGoldEarned(-5); },
         {{"name", "earn_virtual_currency"}, {"virtual_currency_name", "gold"}, {"value", -5}}},
        {[] { AnalyticsLogger::LogTutorialStarted("Suckers"); },
         {{"name", "tutorial_begin"}, {"item_name", "Suckers"}}},
        {[] { AnalyticsLogger::LogTutorialComplete("Suckers"); },
         {{"name", "tutorial_complete"}, {"item_name", "Suckers"}}},
        {[] { AnalyticsLogger::LogShareEvent("LevelCompleteShare", "Level 5"); },
         {{"name", "share"}, {"content_type", "LevelCompleteShare"}, {"item_id", "Level 5"}}},
        // A description from a data file, quotes and all, reaches the service as it is.
        {[] { AnalyticsLogger::LogEarnRewardEvent("Daily\"gold\" {x}"); },
         {{"name", "unlock_achievement"}, {"achievement_id", "Daily\"gold\" {x}"}}},
        {[] { AnalyticsLogger::SetScreen("InLevel", "StartInfo"); },
         {{"name", "screen_view"}, {"screen_name", "InLevel"}, {"screen_class", "StartInfo"}}},
        {[] { AnalyticsLogger::SetTesterProperty(); },
         {{"name", "user_property"}, {"property", "tester"}, {"value", "true"}}},
    };
    for (const Case& c : cases) {
        // The expected JSON serves as the label of the row in a failure message.
        SCOPED_TRACE(c.sent.dump());
        // Cleared for each row, so the size check below means exactly one line per call.
        engine::EventLog::ClearCaptured();
        c.call();
        auto sent = Analytics();
        // Stops before the index below if nothing was sent.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], c.sent);
    }
}

TEST_F(AnalyticsLoggerTest, NothingIsSentWhileTheServicesAreDownOrLoggingIsOff) {
    // Five calls with one event each; the last check of the test relies on that number.
    auto everything = [] {
        AnalyticsLogger::SetScreen("MainMenu", "MainMenu");
        AnalyticsLogger::LogLevelStart("Story0");
        AnalyticsLogger::LogGoldEarned(3);
        AnalyticsLogger::LogEarnRewardEvent("Daily");
        AnalyticsLogger::SetTesterProperty();
    };
    Install();
    everything();  // installed, not yet available
    EXPECT_TRUE(Analytics().empty());
    ServicesManager::CheckInit();
    ASSERT_TRUE(RunUntil([] { return ServicesManager::Available(); }));
    // A static switch shared by the whole process. No fatal assertion stands between here and the
    // line that turns it on again, so a failed check can't leave it off.
    AnalyticsLogger::LOGGING_ENABLED = false;
    everything();
    EXPECT_TRUE(Analytics().empty());
    // Nothing was queued for later either.
    AnalyticsLogger::LOGGING_ENABLED = true;
    // A few frames give any held-back event the chance to go out before the log is checked again.
    Frames(3);
    EXPECT_TRUE(Analytics().empty());
    everything();
    // The same five calls now get through, which proves that the empty results above came from the
    // two conditions and not from the calls.
    EXPECT_EQ(Analytics().size(), 5u);
}

}  // namespace
