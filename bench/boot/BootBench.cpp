// The game's start by its executable, headless, on an empty data folder:
//   BM_StartToFirstMenuFrame  wall time from the process start to its first menu frame (the run
//                             ends there; the splash's designed wait is frame steps only);
//   .../extraBundles:N        the same with N more bundles in the folder that nothing draws;
//   BM_PeakRssLevel150Blocks  the peak resident memory of a level that starts with 150 blocks;
//   ...Drawn                  the same with its last frame drawn for a screenshot.
// Counters: peak_rss_mb (the child's maximum resident set).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/Spawn.h"

namespace {

namespace fs = std::filesystem;

fs::path Scratch(const std::string& name) {
    fs::path p =
        fs::temp_directory_path() / ("pigmora-boot-bench-" + std::to_string(getpid())) / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Runs the game; answers its wall time in seconds and its peak RSS in MB.
bool RunGame(std::vector<std::string> args, double& seconds, double& rssMb) {
    args.insert(args.begin(), PIGMORA_EXE);
    auto start = std::chrono::steady_clock::now();
    const pid_t pid = testsupport::StartProgram(std::move(args), "/dev/null");
    if (pid < 0) {
        return false;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The unscaled time of the first menu frame, from one run's event log.
double FirstMenuFrame(const fs::path& dir, const std::vector<std::string>& extra) {
    fs::path log = dir / "probe.jsonl";
    std::vector<std::string> args = {"--headless", "--data-dir", (dir / "probe").string(),
                                     "--seconds",  "5",          "--log-events",
                                     log.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    double s = 0, rss = 0;
    RunGame(args, s, rss);
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.value("kind", "") == "scene" && j.value("name", "") == "MainMenu") {
            return j.value("realtime", 5.0);
        }
    }
    return 5.0;
}

void BM_StartToFirstMenuFrame(benchmark::State& state) {
    const int extra = static_cast<int>(state.range(0));
    fs::path dir = Scratch("start" + std::to_string(extra));
    std::vector<std::string> options;
    if (extra > 0) {
        fs::path bundles = dir / "bundles";
        fs::create_directories(bundles);
        for (const auto& e : fs::directory_iterator(PIGMORA_BUILT_BUNDLES)) {
            fs::copy(e.path(), bundles / e.path().filename(), fs::copy_options::recursive);
        }
        for (int i = 0; i < extra; ++i) {
            fs::copy_file(bundles / "ui", bundles / ("unused" + std::to_string(i)));
        }
        options = {"--bundle-dir", bundles.string()};
    }
    const double menuAt = FirstMenuFrame(dir, options) + 1.0 / 60.0;
    double rss = 0;
    int run = 0;
    for (auto _ : state) {
        std::vector<std::string> args = {"--headless", "--data-dir",
                                         (dir / ("d" + std::to_string(run++))).string(),
                                         "--seconds", std::to_string(menuAt)};
        args.insert(args.end(), options.begin(), options.end());
        double seconds = 0;
        if (!RunGame(args, seconds, rss)) {
            state.SkipWithError("the game did not run");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["peak_rss_mb"] = rss;
    fs::remove_all(dir);
}
BENCHMARK(BM_StartToFirstMenuFrame)
    ->ArgName("extraBundles")
    ->Arg(0)
    ->Arg(8)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// A level file of 150 blocks, 17 rows of a two-colour checkerboard: they stand above the lose
// height, so the level ends at once and its result screen shows over the full field.
// `drawn`: the last frame is drawn and saved as a screenshot too (the offscreen frame, the
// decoded pictures and the software drawing's caches on top).
void PeakRssLevel150Blocks(benchmark::State& state, bool drawn) {
    fs::path dir = Scratch(drawn ? "drawn" : "level");
    nlohmann::json blocks = nlohmann::json::array();
    const char* colours[] = {"BLUE", "RED"};
    for (int i = 0; i < 150; ++i) {
        int x = i % 9, y = i / 9;
        blocks.push_back({{"x", x}, {"y", y}, {"color", colours[(x + y) % 2]}});
    }
    nlohmann::json level = {
        {"validSpawnColors", {"BLUE"}},
        {"spawnFrequency", 100.0},
        {"winLoseConditions", {{"timeLimitSeconds", 120}, {"startingBlocks", blocks}}}};
    std::ofstream(dir / "level.json") << level.dump();
    std::ofstream(dir / "start.txt") << "at 0.5 uievent LevelStart\n";
    double rss = 0;
    for (auto _ : state) {
        double seconds = 0;
        std::vector<std::string> args = {"--headless",
                                         "--data-dir",
                                         (dir / "data").string(),
                                         "--level-file",
                                         (dir / "level.json").string(),
                                         "--script",
                                         (dir / "start.txt").string(),
                                         "--seconds",
                                         "8"};
        if (drawn) {
            args.insert(args.end(), {"--screenshot", (dir / "level.png").string()});
        }
        if (!RunGame(args, seconds, rss)) {
            state.SkipWithError("the game did not run");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["peak_rss_mb"] = rss;
    fs::remove_all(dir);
}
void BM_PeakRssLevel150Blocks(benchmark::State& state) {
    PeakRssLevel150Blocks(state, false);
}
void BM_PeakRssLevel150BlocksDrawn(benchmark::State& state) {
    PeakRssLevel150Blocks(state, true);
}
BENCHMARK(BM_PeakRssLevel150Blocks)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakRssLevel150BlocksDrawn)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
