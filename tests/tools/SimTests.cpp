// The simulator as a designer runs it: every play is reported once whichever worker played it,
// each worker's memory is written per worker, a worker that dies loses only the play it was
// in, a play saved as a replay is the same play in the game, and the time plot keeps every play
// in its own group's column.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/support/ScratchFolder.h"
#include "tests/support/Spawn.h"
#include "tools/pigmora-sim/Report.h"

namespace {

namespace fs = std::filesystem;
using namespace pigmora::sim;

class Sim : public ::testing::Test {
  protected:
    static std::string Read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    testsupport::ScratchFolder scratch{"pigmora-sim-"};
    const fs::path root = scratch.Path();
};

// Plays of equal time used to pile up as one row across the neighbouring groups' columns.
TEST_F(Sim, EveryPlayOfTheTimePlotStaysInItsGroupsColumn) {
    std::vector<PlayRecord> records;
    const char* groups[] = {"First", "Second", "Third"};
    for (int g = 0; g < 3; ++g) {
        for (int play = 0; play < 30; ++play) {
            PlayRecord r;
            r.levelKey = "Story" + std::to_string(g);
            r.group = groups[g];
            r.storyLevel = g;
            r.play = play;
            r.result.ended = true;
            r.result.cause = "time";
            r.result.timeUsed = g == 1 ? 23.7 : 100.0 + play;
            records.push_back(r);
        }
    }
    ASSERT_EQ(WriteReport(records, {1, 30, root}), "");
    std::istringstream data(Read(root / "plot-times.dat"));
    std::map<std::string, std::vector<double>> columns;
    for (std::string line; std::getline(data, line);) {
        const size_t close = line.find('"', 1);
        ASSERT_NE(close, std::string::npos) << line;
        std::istringstream values(line.substr(close + 1));
        double time = 0;
        double x = 0;
        ASSERT_TRUE(values >> time >> x) << line;
        columns[line.substr(1, close - 1)].push_back(x);
    }
    ASSERT_EQ(columns.size(), 3u);
    for (int g = 0; g < 3; ++g) {
        const auto& xs = columns[groups[g]];
        ASSERT_EQ(xs.size(), 30u) << groups[g];
        std::set<double> apart(xs.begin(), xs.end());
        EXPECT_GE(apart.size(), 9u) << groups[g] << ": equal times drawn on one spot";
        for (double x : xs) {
            EXPECT_LE(std::abs(x - (g + 1)), 0.3) << groups[g] << " drawn at " << x;
        }
    }
}

// A report folder's name is the designer's to choose: quotes and shell syntax in it are only
// characters of a name, and the plots are drawn there all the same.
TEST_F(Sim, TheReportsFolderNameIsNeverReadAsACommand) {
    PlayRecord r;
    r.levelKey = "Story0";
    r.group = "First";
    r.result.ended = true;
    r.result.cause = "time";
    r.result.timeUsed = 42;
    const fs::path out = root / "it's $(touch made-by-the-name) `touch too`";
    ASSERT_EQ(WriteReport({r}, {1, 1, out}), "") << Read(out / "plots.log");
    EXPECT_TRUE(fs::exists(out / "win-rate.png"));
    EXPECT_TRUE(fs::exists(out / "time-used.png"));
    for (const fs::path& where : {root, fs::current_path(), out}) {
        EXPECT_FALSE(fs::exists(where / "made-by-the-name")) << where;
        EXPECT_FALSE(fs::exists(where / "too")) << where;
    }
}

#ifdef PIGMORA_SIM
int RunSim(const std::string& args, const fs::path& log) {
    const std::string cmd =
        std::string(PIGMORA_SIM) + " " + args + " > '" + log.string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

int Total(const nlohmann::json& workers, const char* key) {
    int n = 0;
    for (const auto& w : workers["workers"]) {
        n += w.value(key, 0);
    }
    return n;
}

TEST_F(Sim, EveryPlayIsReportedOnceAndEachWorkersMemoryIsWritten) {
    // More workers than the plays of a level, fewer than all the plays.
    ASSERT_EQ(RunSim("--levels 0,2 --plays 3 --jobs 4 --max-seconds 20 --seed 5 --out '" +
                         (root / "out").string() + "'",
                     root / "log.txt"),
              0)
        << Read(root / "log.txt");
    const auto workers = nlohmann::json::parse(Read(root / "out" / "workers.json"), nullptr, false);
    ASSERT_TRUE(workers.is_object()) << Read(root / "out" / "workers.json");
    ASSERT_EQ(workers["workers"].size(), 4u);
    EXPECT_EQ(Total(workers, "plays"), 6);
    for (const auto& w : workers["workers"]) {
        EXPECT_EQ(w["ended"], "ok");
        if (w["plays"].get<int>() > 0) {
            EXPECT_GT(w["firstHundredPeakKb"].get<long>(), 0);
            EXPECT_GE(w["lastHundredPeakKb"].get<long>(), w["lastHundredMedianPeakKb"].get<long>());
        }
    }
    const auto summary = nlohmann::json::parse(Read(root / "out" / "summary.json"));
    EXPECT_EQ(summary["plays"], 6);
    for (const auto& level : summary["perLevel"]) {
        EXPECT_EQ(level["plays"], 3);
        EXPECT_EQ(level["errors"], 0);
    }
}

// The plays' saves live in shared memory for the run: the run removes its folder, and the next
// run removes what a killed one left; nothing is left on disk beside the report.
TEST_F(Sim, TheRunsScratchFolderIsRemovedAndAKilledRunsIsCleared) {
    const fs::path shared = "/dev/shm";
    if (!fs::is_directory(shared)) {
        GTEST_SKIP() << "no /dev/shm: the scratch folder is on disk";
    }
    auto deadLeftovers = [&] {
        std::set<std::string> dead;
        for (const auto& entry : fs::directory_iterator(shared)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("pigmora-sim-") &&
                ::kill(static_cast<pid_t>(std::atol(name.c_str() + 12)), 0) != 0) {
                dead.insert(name);
            }
        }
        return dead;
    };
    // A process that has ended stands for the killed run.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    const fs::path killed = shared / ("pigmora-sim-" + std::to_string(child));
    fs::create_directories(killed / "worker-0");
    std::ofstream(killed / "worker-0" / "gameState.gd") << "left";
    ASSERT_TRUE(deadLeftovers().contains(killed.filename().string()));

    ASSERT_EQ(RunSim("--levels 0 --plays 2 --jobs 2 --max-seconds 5 --out '" +
                         (root / "out").string() + "'",
                     root / "log.txt"),
              0)
        << Read(root / "log.txt");
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_EQ(deadLeftovers(), std::set<std::string>{});
    EXPECT_FALSE(fs::exists(root / "out" / "work"));
    EXPECT_TRUE(fs::exists(root / "out" / "summary.json"));
}

#ifdef PIGMORA_EXE
// The end of a level as the game's event log has it: stars, points and time used.
std::string EndOf(const fs::path& log) {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.value("kind", "") == "ui" &&
            (j.value("name", "") == "StoryLevelWon" || j.value("name", "") == "StoryLevelLost")) {
            const auto m = nlohmann::json::parse(j.value("message", ""), nullptr, false);
            char time[32];
            std::snprintf(time, sizeof time, "%.2f", m.value("timeUsed", 0.0));
            return std::to_string(m.value("stars", -1)) + "," +
                   std::to_string(m.value("highScore", -1)) + "," + time;
        }
    }
    return "no end in " + log.string();
}

// The same rows of plays.csv: stars, score and time used of each play.
std::vector<std::pair<std::string, std::string>> Plays(const fs::path& csv) {
    std::ifstream in(csv);
    std::vector<std::pair<std::string, std::string>> out;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');) {
            cells.push_back(cell);
        }
        if (cells.size() >= 7) {
            // "12.5" and "12.50" are the same time.
            char time[32];
            std::snprintf(time, sizeof time, "%.2f", std::stod(cells[6]));
            out.emplace_back(cells[0] + "-" + cells[1], cells[4] + "," + cells[5] + "," + time);
        }
    }
    return out;
}

// A designer watches a play the report lists: its replay, played by the game after the game's
// own boot and start, must be that play, for the built-in story and for a level-data file.
TEST_F(Sim, ASavedReplayIsThePlayTheReportCounted) {
    // The designer's file: the built-in story with the second group's colours changed.
    const std::string data = PIGMORA_DATA;
    ASSERT_EQ(
        std::system((data + " levels export '" + (root / "story.json").string() + "'").c_str()), 0);
    auto doc = nlohmann::json::parse(Read(root / "story.json"));
    for (auto& level : doc["groups"][1]["levels"]) {
        level["validSpawnColors"] = {"GREEN", "ORANGE", "PURPLE"};
    }
    std::ofstream(root / "designer.json") << doc.dump();
    ASSERT_EQ(std::system((data + " levels build '" + (root / "designer.json").string() + "' '" +
                           (root / "designer.ld").string() + "' > /dev/null")
                              .c_str()),
              0);

    struct Case {
        const char* name;
        std::string extra;
    };
    const Case cases[] = {
        {"built-in", "--levels 5,23"},
        {"level-data", "--levels 10 --level-data '" + (root / "designer.ld").string() + "'"}};
    for (const Case& c : cases) {
        const fs::path dir = root / c.name;
        ASSERT_EQ(RunSim(c.extra + " --plays 2 --jobs 2 --seed 9 --save-replays --out '" +
                             dir.string() + "'",
                         root / "log.txt"),
                  0)
            << c.name << ": " << Read(root / "log.txt");
        const auto plays = Plays(dir / "plays.csv");
        ASSERT_FALSE(plays.empty()) << c.name;
        for (const auto& [name, counted] : plays) {
            const fs::path log = dir / (name + ".jsonl");
            const std::string cmd = std::string(PIGMORA_EXE) + " --headless --replay '" +
                                    (dir / "replays" / (name + ".replay")).string() +
                                    "' --log-events '" + log.string() + "' > /dev/null 2>&1";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << c.name << " " << name;
            EXPECT_EQ(EndOf(log), counted) << c.name << " " << name;
        }
    }
}
#endif

std::vector<pid_t> Children(pid_t parent) {
    std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                     "/children");
    std::vector<pid_t> out;
    for (pid_t pid = 0; in >> pid;) {
        out.push_back(pid);
    }
    return out;
}

// A worker killed mid-run: the play it was in is an error, a new worker plays the rest, and
// the run says it failed.
TEST_F(Sim, AWorkerThatDiesLosesOnlyThePlayItWasIn) {
    const fs::path out = root / "out";
    const pid_t sim =
        testsupport::StartProgram({PIGMORA_SIM, "--levels", "10", "--plays", "40", "--jobs", "2",
                                   "--idle", "--seed", "2", "--out", out.string()},
                                  root / "log.txt");
    ASSERT_GT(sim, 0);
    std::vector<pid_t> workers;
    for (int i = 0; i < 500 && workers.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        workers = Children(sim);
    }
    ASSERT_EQ(workers.size(), 2u);
    // Once it has played a little; a worker that ended already cannot be the one killed.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_EQ(::kill(workers[0], SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(sim, &status, 0), sim);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << Read(root / "log.txt");

    const auto summary = nlohmann::json::parse(Read(out / "summary.json"));
    ASSERT_EQ(summary["perLevel"].size(), 1u);
    const auto& level = summary["perLevel"][0];
    EXPECT_EQ(level["plays"], 40);
    EXPECT_EQ(level["errors"], 1);
    const auto& losses = level["losses"];
    const int wins = static_cast<int>(std::lround(level["winRate"].get<double>() * 40));
    EXPECT_EQ(losses["time"].get<int>() + losses["height"].get<int>() +
                  losses["timeout"].get<int>() + wins,
              39);
    const auto workersFile = nlohmann::json::parse(Read(out / "workers.json"));
    EXPECT_EQ(Total(workersFile, "plays"), 39);
    int killed = 0;
    for (const auto& w : workersFile["workers"]) {
        killed += w["ended"] == "signal 9" ? 1 : 0;
    }
    EXPECT_EQ(killed, 1);
    EXPECT_GE(workersFile["workers"].size(), 3u) << "no worker took the killed one's place";
}
#endif

}  // namespace
