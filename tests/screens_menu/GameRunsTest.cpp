// The game's executable run headless as a player or a tester runs it: the effects slider and
// the desktop choices kept across a restart, a start with a bundle missing, the music pack over
// mobile data with the player's consent refused and then given, and the same seed giving the same
// log with music; and one data folder over three dates, which counts the login streak.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/GameProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the built game as a separate process and judges it by what it leaves behind: exit code,
// text log, event log, dumps of the interface and saved state. A test writes a timed script, Run
// starts the game with it, and the static helpers read the results back. Runs within one test
// share one data folder, which is how a restart is played; a test that needs a new player removes
// the folder first. The script's dumps and clicks depend on their times, so a dump has to come
// after the view it reads has opened.
class GameRuns : public testsupport::GameProcessTest {
  protected:
    GameRuns() : GameProcessTest("pigmora-runs-") {}

    // The name labels the script, the event log and the text log of a run, so it has to differ
    // between runs of one test or the later run would replace the earlier one's files. The result
    // is the exit code, 0 for a normal end. Extra arguments go after the standard ones, and the
    // seconds limit a run whose script does not quit.
    int Run(const std::string& name, const std::string& script, std::vector<std::string> extra = {},
            double seconds = 20) {
        fs::path file = root_ / (name + ".txt");
        // The stream is a temporary that closes at the end of this statement, so the script is
        // completely on disk before the game starts.
        std::ofstream(file) << script;
        std::vector<std::string> args = {
            PIGMORA_EXE,    "--headless",        "--data-dir", Data(),
            "--script",     file.string(),       "--seconds",  std::to_string(seconds),
            "--log-events", Out(name + ".jsonl")};
        args.insert(args.end(), extra.begin(), extra.end());
        return Spawn(name, args);
    }
    std::string Data() const { return (root_ / "data").string(); }
    // Reads one JSON value per line. Parsing runs without exceptions: a malformed line becomes a
    // discarded value and keeps its place in the result. A file that cannot be opened gives an
    // empty list.
    static std::vector<json> Events(const std::string& path) {
        std::vector<json> out;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            out.push_back(json::parse(line, nullptr, false));
        }
        return out;
    }
    // A dump that was not written is recorded as a failure here, and an empty object is returned,
    // so the lookups that follow find nothing instead of reading garbage.
    static json Tree(const std::string& path) {
        std::ifstream in(path);
        EXPECT_TRUE(in.good()) << path << " was not written";
        return in.good() ? json::parse(in, nullptr, false) : json::object();
    }
    // Returns a pointer into the given tree, or null when the path is not there. The tree must
    // outlive the pointer, so callers keep it in a variable and do not pass a temporary.
    static const json* Element(const json& tree, const std::string& path) {
        if (!tree.contains("elements")) {
            return nullptr;
        }
        for (const auto& e : tree["elements"]) {
            if (e.value("path", "") == path) {
                return &e;
            }
        }
        return nullptr;
    }
    // A dump without a popup list counts as one with no popup shown. The result is a plain bool,
    // so a temporary tree may be passed here.
    static bool PopupShown(const json& tree, const std::string& name) {
        for (const auto& p : tree.value("popups", json::array())) {
            if (p.value("name", "") == name) {
                return true;
            }
        }
        return false;
    }
    // Keeps the sound events that carry a list name; sounds without one are left out. The order of
    // the log is kept, so the first row is the first list that played.
    static std::vector<json> MusicRows(const std::vector<json>& events) {
        std::vector<json> out;
        for (const auto& e : events) {
            if (e.value("kind", "") == "sound" && e.contains("list")) {
                out.push_back(e);
            }
        }
        return out;
    }
};

// Follows one value through three places: the slider moved in the first run, the saved state read
// by the data tool, and the slider shown by a second run on the same folder.
TEST_F(GameRuns, TheEffectsSliderIsSavedAndShownAfterARestart) {
    const std::string first =
        "at 4.0 uievent GoToOptions\n"
        "at 5.0 slider Options/EffectsSlider 0.1\n"
        "at 5.5 quit\n";
    ASSERT_EQ(Run("first", first), 0) << Log("first");
    bool screen = false;
    // The flag stays true once a matching event is found, so the event may stand anywhere in the
    // log.
    for (const auto& e : Events(Out("first.jsonl"))) {
        screen = screen ||
                 (e.value("name", "") == "screen_view" && e.value("screen_name", "") == "Options" &&
                  e.value("screen_class", "") == "Options");
    }
    EXPECT_TRUE(screen) << "the options view reports its analytics screen";
    ASSERT_EQ(Spawn("dump", {PIGMORA_DATA_EXE, "dump", Data() + "/gameState.gd"}), 0)
        << Log("dump");
    const std::string dump = Log("dump");
    const auto at = dump.find("curGameVolume");
    ASSERT_NE(at, std::string::npos) << dump;
    // The search is limited to the 80 characters from the key onward, so a 0.1 belonging to a
    // distant field does not satisfy it.
    EXPECT_NE(dump.substr(at, 80).find("0.1"), std::string::npos) << dump.substr(at, 80);

    const std::string second =
        "at 4.0 uievent GoToOptions\n"
        "at 5.0 ui " +
        Out("options.json") +
        "\n"
        "at 5.1 quit\n";
    ASSERT_EQ(Run("second", second), 0) << Log("second");
    const json tree = Tree(Out("options.json"));
    const json* slider = Element(tree, "Options/EffectsSlider");
    ASSERT_NE(slider, nullptr);
    // The default of -1 makes an element without a value fail, and the tolerance allows for the
    // slider's number not being stored exactly as 0.1.
    EXPECT_NEAR(slider->value("value", -1.0), 0.1, 1e-6);
}

// One data folder over three dates with one seed: each first start of a day draws a new list
// and counts the streak, the login view offers the streak's day once, and a skipped day starts
// the schedule again.
TEST_F(GameRuns, ThreeDatesInOneFolderCountTheStreakAndDrawNewDays) {
    // Builds one day's script. The dumps at 5.5 and 7.5 stand on either side of two presses of the
    // same button, so comparing them shows what the presses paid together.
    const auto script = [this](const std::string& day, const std::string& claim) {
        return "at 3.0 uievent GoToDailyChallenge\n"
               "at 4.0 ui " +
               Out(day + "-challenges.json") +
               "\n"
               "at 4.5 uievent GoToLoginRewards\n"
               "at 5.5 ui " +
               Out(day + "-login.json") + "\n" + "at 6.0 click LoginRewards/RewardPanel/" + claim +
               "/RewardButton\n"
               "at 6.5 click LoginRewards/RewardPanel/" +
               claim +
               "/RewardButton\n"
               "at 7.5 ui " +
               Out(day + "-claimed.json") +
               "\n"
               "at 8.0 quit\n";
    };
    // Gives "(none)" for a missing element, which stays distinct from an element that is there
    // with an empty text.
    const auto text = [](const json& tree, const std::string& path) {
        const json* e = Element(tree, path);
        return e != nullptr ? e->value("text", "") : std::string("(none)");
    };
    const auto pulsing = [](const json& tree, const std::string& path) {
        const json* e = Element(tree, path);
        return e != nullptr && e->value("pulsing", false);
    };
    // Collects the titles of the three slots in order. A missing row leaves "(none)" in its place,
    // so the result has three entries either way.
    const auto titles = [&](const json& tree) {
        std::vector<std::string> out;
        for (int n = 1; n <= 3; ++n) {
            out.push_back(text(tree, "DailyChallenge/ChallengeDisplayList/Challenge" +
                                         std::to_string(n) + "/ChallengeTitle"));
        }
        return out;
    };
    const std::string gold = "Canvas/TopBar/Gold/GoldAmount";
    // January 3rd is left out on purpose: the gap ends the streak, so the 4th offers Day 1 and its
    // 25 gold again and not Day 3.
    const struct {
        const char* date;
        const char* today;  // the day the login view offers
        int paid;           // the gold its reward pays
    } days[] = {
        {"2027-01-01", "Day1", 25},
        {"2027-01-02", "Day2", 0},  // a power-up
        {"2027-01-04", "Day1", 25},
    };
    // Empty before the first date, so the comparison in the first round holds for a drawn list;
    // from the second round on it compares two real days.
    std::vector<std::string> yesterday;
    for (const auto& d : days) {
        SCOPED_TRACE(d.date);
        // The seed is the same for the three runs, so a list that differs from the day before must
        // come from the date and the saved progress. The runs have to stay in date order, as each
        // continues the folder of the one before.
        ASSERT_EQ(Run(d.date, script(d.date, d.today), {"--seed", "47", "--today", d.date}), 0)
            << Log(d.date);
        const json challenges = Tree(Out(std::string(d.date) + "-challenges.json"));
        const std::vector<std::string> list = titles(challenges);
        // The whole list has to be there before comparing it with yesterday's means anything: a
        // missing row would make the lists differ too.
        EXPECT_EQ(std::count(list.begin(), list.end(), "(none)"), 0);
        EXPECT_NE(list, yesterday);
        yesterday = list;
        // The first slot is open, the others wait for a video.
        const json* first =
            Element(challenges, "DailyChallenge/ChallengeDisplayList/Challenge1/TriggerAdButton");
        // Either form is accepted for the open slot: the video button is absent from the dump, or
        // it is listed as not visible.
        EXPECT_TRUE(first == nullptr || !first->value("visible", false));
        EXPECT_EQ(
            text(challenges, "DailyChallenge/ChallengeDisplayList/Challenge2/TriggerAdButton"),
            "Unlock");

        const json login = Tree(Out(std::string(d.date) + "-login.json"));
        const std::string today = std::string("LoginRewards/RewardPanel/") + d.today;
        EXPECT_TRUE(pulsing(login, today + "/RewardButton"));
        // With the check above, this shows that exactly one of the ten days is on offer.
        for (int n = 1; n <= 10; ++n) {
            const std::string day = "Day" + std::to_string(n);
            if (day != d.today) {
                EXPECT_FALSE(pulsing(login, "LoginRewards/RewardPanel/" + day + "/RewardButton"))
                    << day;
            }
        }
        const json claimed = Tree(Out(std::string(d.date) + "-claimed.json"));
        EXPECT_FALSE(pulsing(claimed, today + "/RewardButton"));
        // Two presses, one reward.
        EXPECT_EQ(std::stoi(text(claimed, gold)) - std::stoi(text(login, gold)), d.paid);
    }
}

// Clicks each of the three desktop buttons once, quits, and reads the labels in a second run on
// the same data folder, where nothing is clicked but the choices must show.
TEST_F(GameRuns, TheDesktopChoicesAreKeptAcrossARestart) {
    const std::string first =
        "at 4.0 uievent GoToOptions\n"
        "at 5.0 click Options/FullScreenButton\n"
        "at 5.1 click Options/FpsButton\n"
        "at 5.2 click Options/QualityButton\n"
        "at 5.3 quit\n";
    ASSERT_EQ(Run("choose", first), 0) << Log("choose");
    const std::string second =
        "at 4.0 uievent GoToOptions\nat 5.0 ui " + Out("kept.json") + "\nat 5.1 quit\n";
    ASSERT_EQ(Run("kept", second), 0) << Log("kept");
    const json tree = Tree(Out("kept.json"));
    struct Case {
        const char* path;
        const char* text;
    };
    for (Case c : {Case{"Options/FullScreenButton/Label", "Full screen: On"},
                   Case{"Options/FpsButton/Label", "Frame rate: On"},
                   Case{"Options/QualityButton/Label", "Graphics: Low"}}) {
        const json* label = Element(tree, c.path);
        // An ASSERT, since the text is read through this pointer in the next step.
        ASSERT_NE(label, nullptr) << c.path;
        EXPECT_EQ(label->value("text", ""), c.text);
    }
}

// Compares a bundle the game cannot start without with one it can. Without cube it ends with exit
// code 3 and does not reach the menu; without music it logs the failed load, goes on to the menu
// and ends with 0.
TEST_F(GameRuns, AStartWithABundleMissingNamesItAndGoesOnOrStopsOnTheErrorScreen) {
    struct Case {
        const char* missing;
        int exitCode;
        const char* logged;
        bool reachesMenu;
    };
    for (const Case& c : {Case{"cube", 3, "the asset bundle cube is missing", false},
                          Case{"music", 0, "Couldn't load bundle music : ", true}}) {
        SCOPED_TRACE(c.missing);
        const std::string name = std::string("missing-") + c.missing;
        const fs::path bundles = root_ / name;
        fs::create_directories(bundles);
        for (const auto& e : fs::directory_iterator(PIGMORA_BUILT_BUNDLES)) {
            // Copies each built bundle except the one under test, so the built folder itself stays
            // untouched and each case gets its own set.
            if (e.path().filename() != c.missing) {
                fs::copy(e.path(), bundles / e.path().filename(), fs::copy_options::recursive);
            }
        }
        // The second case must not start from data that the first one saved.
        fs::remove_all(root_ / "data");
        // The script is empty, so the four-second limit is what ends a run that reaches the menu.
        // The screenshot is asked for in both cases, since the error screen has to be drawn as
        // well.
        EXPECT_EQ(Run(name, "",
                      {"--bundle-dir", bundles.string(), "--screenshot", Out(name + ".png")}, 4),
                  c.exitCode)
            << Log(name);
        EXPECT_NE(Log(name).find(c.logged), std::string::npos) << Log(name);
        EXPECT_TRUE(fs::exists(Out(name + ".png")));
        bool menu = false;
        for (const auto& e : Events(Out(name + ".jsonl"))) {
            menu = menu || (e.value("kind", "") == "scene" && e.value("name", "") == "MainMenu");
        }
        EXPECT_EQ(menu, c.reachesMenu);
    }
}

// Follows the music pack through a refusal at 3.6 and a consent at 8.1. Each dump is timed next to
// a click: 3.5 shows the first question, 4.5 that it has gone, and 8.0 that starting to play asked
// again.
TEST_F(GameRuns, OnMobileDataTheMusicPackWaitsForTheDownloadConsent) {
    // The menu asks for the music: refused. Play starts and asks again: given.
    const std::string script = "at 3.5 ui " + Out("asked.json") +
                               "\n"
                               "at 3.6 click CellularConsent/DeclineButton\n"
                               "at 4.5 ui " +
                               Out("declined.json") +
                               "\n"
                               "at 5.0 click MainMenu/BigPlayButton\n"
                               "at 7.0 click StartView/Panel/PlayButton\n"
                               "at 8.0 ui " +
                               Out("again.json") +
                               "\n"
                               "at 8.1 click CellularConsent/AcceptButton\n"
                               "at 10.0 quit\n";
    ASSERT_EQ(
        Run("cellular", script, {"--asset-packs", PIGMORA_BUILT_BUNDLES, "--network", "cellular"}),
        0)
        << Log("cellular");
    const std::string log = Log("cellular");
    EXPECT_NE(log.find("Download status WaitingForWifi"), std::string::npos) << log;
    EXPECT_TRUE(PopupShown(Tree(Out("asked.json")), "CellularConsent"));
    EXPECT_FALSE(PopupShown(Tree(Out("declined.json")), "CellularConsent"));
    EXPECT_NE(log.find("Cellular data request retry"), std::string::npos) << log;
    EXPECT_TRUE(PopupShown(Tree(Out("again.json")), "CellularConsent"));
    for (const char* track : {"Finished load of GameLoop", "Finished load of MenuLoop"}) {
        EXPECT_NE(log.find(track), std::string::npos) << track;
    }
    const auto events = Events(Out("cellular.jsonl"));
    // The music pack's states: asked for, waiting for consent, refused (no change) until the
    // consent is given at 8.1, then downloaded and ready.
    std::vector<std::pair<double, std::string>> pack;
    for (const auto& e : events) {
        if (e.value("kind", "") == "pack" && e.value("name", "") == "music") {
            pack.emplace_back(e.value("realtime", 0.0), e.value("status", ""));
        }
    }
    // Needed before the last entry is read further down, as an empty list has none.
    ASSERT_FALSE(pack.empty());
    auto permission = std::find_if(pack.begin(), pack.end(), [](const auto& p) {
        return p.second == "PACKSTATUS_NEEDS_PERMISSION";
    });
    ASSERT_NE(permission, pack.end());
    EXPECT_LT(permission->first, 3.6);
    // The next entry is read right after this, so there must be one. It is the first change after
    // the wait for consent, and its time tells whether the refusal was respected.
    ASSERT_NE(permission + 1, pack.end());
    EXPECT_GT((permission + 1)->first, 8.1);  // refused at 3.6: it stayed waiting for consent
    EXPECT_EQ(pack.back().second, "PACKSTATUS_READY");
    const auto rows = MusicRows(events);
    ASSERT_EQ(rows.size(), 1u);  // silence until the pack arrived, then the in-game list
    EXPECT_EQ(rows[0].value("list", ""), "inGame");
    EXPECT_GT(rows[0].value("realtime", 0.0), 8.1);
}

// Plays the same script twice with one seed and compares the event logs, then uses the first log
// to check when the music changes.
TEST_F(GameRuns, TheSameSeedGivesTheSameLogWithMusic) {
    const std::string script =
        "at 5.0 click MainMenu/BigPlayButton\n"
        "at 7.0 click StartView/Panel/PlayButton\n"
        "at 9.0 quit\n";
    ASSERT_EQ(Run("one", script, {"--seed", "7"}), 0) << Log("one");
    // The second run has to begin as the first did. Progress saved by the first would change what
    // the second does, and the logs would differ for that reason alone.
    fs::remove_all(root_ / "data");
    fs::create_directories(root_ / "data");
    ASSERT_EQ(Run("two", script, {"--seed", "7"}), 0) << Log("two");
    // The whole files are compared, character by character. The runs use different file names, so
    // a run's name or a real clock time written into the log would break the match.
    const std::string one = ReadAll(Out("one.jsonl")), two = ReadAll(Out("two.jsonl"));
    EXPECT_EQ(one, two);
    // The menu's track plays on through the level's start screen; "LevelStart" switches to
    // the in-game list within a frame.
    const auto events = Events(Out("one.jsonl"));
    const auto rows = MusicRows(events);
    // Both rows are indexed below, so the count is asserted. A third row would mean that a list
    // had started once more than expected.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value("list", ""), "menu");
    EXPECT_EQ(rows[1].value("list", ""), "inGame");
    auto start = std::find_if(events.begin(), events.end(), [](const json& e) {
        return e.value("kind", "") == "ui" && e.value("name", "") == "LevelStart";
    });
    ASSERT_NE(start, events.end());
    // Together with the next check this allows a distance of 0 or 1: with "LevelStart" in frame
    // 420, the in-game list may start in 420 or 421, but not in 419 or 422.
    EXPECT_LE(rows[1].value("frame", 0) - start->value("frame", 0), 1);
    EXPECT_GE(rows[1].value("frame", 0), start->value("frame", 0));
}

}  // namespace
