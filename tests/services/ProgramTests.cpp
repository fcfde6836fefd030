// The online services in the game itself, run headless by its executable: the interstitial
// between two level starts, a run without the services, and the same run twice.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/ScratchFolder.h"

#ifdef PIGMORA_EXE
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Plays story level 5 twice (a restart from the pause view): the second start may show an ad,
// which the script closes.
constexpr const char* TWO_STARTS = R"(at 1.0 push-message /topics/PUSH_RC CONFIG_STATE=1
at 2.0 click StartView/Panel/PlayButton
at 3.0 click HUD/PauseButton
at 3.5 click PauseView/Panel/RestartButton
at 5.0 click StartView/Panel/PlayButton
at 7.0 ad-close
at 10.0 quit
)";

// Drives the real executable as a child process: SetUp writes the input files, Run starts the game
// and reads back its event log, and Interstitial and Count reduce that log to what the tests
// compare.
class ServicesProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(root_ / "script.txt") << TWO_STARTS;
        // A chance of 1 here and a fill of 1 below leave nothing to luck, so the tests can expect
        // an exact sequence of ad events.
        std::ofstream(root_ / "remote.json") << R"({"adChance": 1})";
        std::ofstream(root_ / "ads.json")
            << R"({"interstitial": {"fill": 1, "loadDelay": 1, "showSeconds": 0}})";
        std::ofstream(root_ / "services.json") << R"({"checkDelay": 0.5})";
    }
    // Runs the script on a fresh data folder; answers the event log's lines.
    std::vector<json> Run(const std::string& args, const std::string& log = "events.jsonl") {
        // Progress saved by an earlier run would change the next one. The logs lie beside this
        // folder, not in it, so the first log outlasts a second run.
        fs::remove_all(root_ / "data");
        // Paths stand in single quotes so that spaces survive the shell. `args` is passed on as it
        // is, since it may hold several options; callers quote the paths inside it, as Args does.
        std::string cmd = std::string(PIGMORA_EXE) + " --headless --seed 9 --level 5 --data-dir '" +
                          (root_ / "data").string() + "' --script '" +
                          (root_ / "script.txt").string() + "' --log-events '" +
                          (root_ / log).string() + "' " + args + " > '" +
                          (root_ / "out.txt").string() + "' 2>&1";
        int rc = std::system(cmd.c_str());
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. The log is
        // therefore still read after a failed run.
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd;
        std::vector<json> lines;
        std::ifstream in(root_ / log);
        // A log that was not written gives an empty list, while a line that is not JSON throws out
        // of the test.
        for (std::string line; std::getline(in, line);) {
            lines.push_back(json::parse(line));
        }
        return lines;
    }
    std::string Args() const {
        return "--remote-config '" + (root_ / "remote.json").string() + "' --ads '" +
               (root_ / "ads.json").string() + "' --services '" +
               (root_ / "services.json").string() + "'";
    }
    // Merges ad events and MaybeShowAd calls in log order, so the list tells which level start a
    // "show" followed. Lines lacking a field read as "" and are passed over.
    static std::vector<std::string> Interstitial(const std::vector<json>& lines) {
        std::vector<std::string> out;
        for (const auto& l : lines) {
            if (l.value("kind", "") == "ad" && l.value("placement", "") == "interstitial") {
                out.push_back(l.value("what", ""));
            }
            if (l.value("kind", "") == "ui" && l.value("name", "") == "MaybeShowAd") {
                out.push_back("MaybeShowAd");
            }
        }
        return out;
    }
    static size_t Count(const std::vector<json>& lines, const std::string& kind) {
        size_t n = 0;
        for (const auto& l : lines) {
            n += l.value("kind", "") == kind;
        }
        return n;
    }
    // Must stay declared before root_, which is initialised from it; members are built in order of
    // declaration.
    testsupport::ScratchFolder scratch_{"pigmora-services-program-",
                                        testsupport::ScratchFolder::KEEP_AFTER_FAILURE};
    const fs::path root_ = scratch_.Path();
};

TEST_F(ServicesProgram, TheSecondLevelStartOfARunShowsTheInterstitialAndItsCloseRequestsAnother) {
    auto lines = Run(Args());
    auto seen = Interstitial(lines);
    // Requested at start and again once configuration is loaded; shown only at the second
    // start; closed by the script; then requested again.
    const std::vector<std::string> expected = {"request",     "request",     "loaded",
                                               "MaybeShowAd", "MaybeShowAd", "show",
                                               "closed",      "request",     "loaded"};
    // The whole list is compared, so one extra request fails too. The ad closes at 7.0 and the
    // script quits at 10.0, which leaves time for the last load with its delay of 1.
    EXPECT_EQ(seen, expected);
    EXPECT_GT(Count(lines, "analytics"), 0u);
}

TEST_F(ServicesProgram, WithoutFillNoAdShowsAndLevelStartsStillCount) {
    // Leaves out --ads but keeps the ad chance of 1, so both starts still ask for an ad and none
    // has loaded.
    auto lines = Run("--remote-config '" + (root_ / "remote.json").string() + "'");
    auto seen = Interstitial(lines);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "MaybeShowAd"), 2);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "show"), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "loaded"), 0);
}

TEST_F(ServicesProgram, WithTheServicesOffNothingReachesAnalyticsAndTheGamePlays) {
    auto lines = Run("--services off");
    EXPECT_EQ(Count(lines, "analytics"), 0u);
    size_t starts = 0;
    for (const auto& l : lines) {
        // The comparison is worked out first and adds 0 or 1; the script's two presses of
        // PlayButton make 2.
        starts += l.value("kind", "") == "ui" && l.value("name", "") == "LevelStart";
    }
    EXPECT_EQ(starts, 2u);
}

TEST_F(ServicesProgram, TheSameRunTwiceGivesTheSameEventLog) {
    auto first = Run(Args(), "first.jsonl");
    auto second = Run(Args(), "second.jsonl");
    // Has to stop the test on a mismatch, since the loop indexes both logs by the length of the
    // first.
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(first[i], second[i]) << "line " << i + 1;
    }
    // Two logs without any ad or service lines would also match, so these checks keep the
    // comparison from passing on nothing.
    EXPECT_GT(Count(first, "ad"), 0u);
    EXPECT_GT(Count(first, "service"), 0u);
}

}  // namespace
#endif
