// The balance simulator's speed:
//   BM_StoryPlayBot     plays of a 120 s story level by the bot, in this process, one after
//                       another as a worker plays them (each from a fresh start of the game);
//   BM_StoryPlayIdle    the same plays with the field untouched (the level's own cost);
//   BM_CatalogueReport  the wall time of `pigmora-sim --levels 0-81 --plays 10` on every core,
//                       start-up, workers and plots included (run it alone: it takes the
//                       whole machine).
// Counters: plays_per_s (per core for the two play benchmarks), game_s (the simulated game
// time of the plays), cores (the report's workers).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tools/pigmora-sim/SimPlay.h"

namespace {

namespace fs = std::filesystem;
using namespace pigmora::sim;

// "With Flying Colors" 2: a 120 s level of mixing, which the bot wins about a third of the time;
// its lost plays run the whole 120 s.
constexpr int LEVEL = 10;
constexpr int SEEDS = 12;

fs::path Scratch() {
    return fs::temp_directory_path() / ("pigmora-sim-bench-" + std::to_string(getpid()));
}

// The plays' saves go where a simulator worker keeps them.
const fs::path& PlayData() {
    static const fs::path folder = ScratchFolder(Scratch() / "data");
    return folder;
}

void Prepare(benchmark::State& state) {
    static const std::string error = PrepareProcess({PlayData(), {}, {}});
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
    }
}

// One iteration is one play; the iterations are fixed to the same seeds, so the time per
// iteration is the mean play of the same plays in every run.
void Plays(benchmark::State& state, bool idle) {
    Prepare(state);
    double gameSeconds = 0;
    int64_t plays = 0;
    uint64_t seed = 0;
    for (auto _ : state) {
        PlayRequest request;
        request.storyLevel = LEVEL;
        request.seed = ++seed;
        request.idle = idle;
        const PlayResult result = Play(request);
        if (!result.error.empty()) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        gameSeconds += result.timeUsed;
        ++plays;
        // A worker gives the freed pages back after every play, for its memory figures.
        malloc_trim(0);
    }
    state.counters["plays_per_s"] =
        benchmark::Counter(static_cast<double>(plays), benchmark::Counter::kIsRate);
    state.counters["game_s"] = plays > 0 ? gameSeconds / static_cast<double>(plays) : 0.0;
}

void BM_StoryPlayBot(benchmark::State& state) {
    Plays(state, false);
}
BENCHMARK(BM_StoryPlayBot)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(SEEDS);

void BM_StoryPlayIdle(benchmark::State& state) {
    Plays(state, true);
}
BENCHMARK(BM_StoryPlayIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(SEEDS);

#ifdef PIGMORA_SIM
void BM_CatalogueReport(benchmark::State& state) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const fs::path out = Scratch() / "report";
    for (auto _ : state) {
        const std::string command =
            std::string(PIGMORA_SIM) + " --levels 0-81 --plays 10 --seed 1 --jobs " +
            std::to_string(cores) + " --out " + out.string() + " > /dev/null 2>&1";
        const int rc = std::system(command.c_str());
        if (!WIFEXITED(rc) || WEXITSTATUS(rc) != 0) {
            state.SkipWithError("pigmora-sim failed");
            break;
        }
    }
    state.counters["cores"] = cores;
    std::error_code ec;
    fs::remove_all(out, ec);
}
BENCHMARK(BM_CatalogueReport)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
#endif

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(PlayData(), ec);
    fs::remove_all(Scratch(), ec);
    return 0;
}
