// Reading and writing the game's own files through the game's own read and write
// (SaveFormat): the progress file with 300, 3,000 and 30,000 level results, and the level-data
// file with the built-in story once, ten and a hundred times over. The time per record of each
// size shows whether reading and writing stay linear.
//
//   nrbf_bench --write-files DIR   writes those files into DIR and exits (compare.sh times
//                                  BinaryFormatter on them)
//   PIGMORA_BF_FILE=FILE           a progress file BinaryFormatter wrote, read into the game
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/io/Log.h"
#include "engine/nrbf/Record.h"
#include "game/catalogue/LevelDataFormat.h"
#include "game/catalogue/LevelFactory.h"
#include "game/catalogue/LevelGroup.h"
#include "game/progress/GameState.h"
#include "game/progress/SaveFormat.h"

namespace {

using pigmora::GameState;
using pigmora::LevelDataFormat;
using pigmora::LevelFactory;
using pigmora::SaveFormat;
namespace nrbf = engine::nrbf;

// A player far into the story: one result per level, some special-mode results, tutorials seen.
GameState ProgressWith(int levels) {
    GameState g;
    g.storyLevel = levels;
    for (int i = 0; i < levels; ++i) {
        GameState::LevelStats s;
        s.levelNum = i;
        s.stars = 1 + i % 3;
        s.highScore = 100 + 7 * i;
        s.timeRemaining = static_cast<float>(i % 60);
        s.timeUsed = 30.5f + static_cast<float>(i % 17);
        s.numAttempts = 1 + i % 4;
        g.levelStats[i] = s;
    }
    for (const char* key : {"SurvivorEIGHT", "SurvivorSIX", "TimeAttackFOUR"}) {
        GameState::LevelStats s;
        s.levelType = pigmora::LevelInterface::Type::Survivor;
        s.highScore = 900;
        g.nonStoryLevelStats[key] = s;
    }
    for (const char* key : {"BASIC", "SHOOT", "MIX"}) {
        g.tutorialState[key] = {GameState::TutorialState::State::COMPLETED, 2};
    }
    g.announcementsSeen.insert("welcome");
    return g;
}

// The built-in story `copies` times over, each copy objects of its own (as a long downloaded
// level-data file would hold them, nothing shared between the copies).
LevelFactory::GroupList StoryTimes(int copies) {
    auto story = LevelDataFormat::Write(LevelFactory::GetLevelList());
    LevelFactory::GroupList out;
    for (int c = 0; story && c < copies; ++c) {
        if (auto copy = LevelDataFormat::Read(*story)) {
            out.insert(out.end(), copy->begin(), copy->end());
        }
    }
    return out;
}

size_t LevelCount(const LevelFactory::GroupList& groups) {
    size_t n = 0;
    for (const auto& g : groups) {
        n += g->GetLevels().size();
    }
    return n;
}

std::vector<uint8_t> ProgressFile(int levels) {
    auto bytes = SaveFormat::Write(ProgressWith(levels));
    return bytes ? std::move(*bytes) : std::vector<uint8_t>{};
}

std::vector<uint8_t> LevelDataFile(int copies) {
    auto bytes = LevelDataFormat::Write(StoryTimes(copies));
    return bytes ? std::move(*bytes) : std::vector<uint8_t>{};
}

void PerRecord(benchmark::State& state, size_t records, size_t bytes) {
    state.counters["records"] = static_cast<double>(records);
    state.counters["ns_per_record"] = benchmark::Counter(
        static_cast<double>(records) * static_cast<double>(state.iterations()) * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_WriteGameState(benchmark::State& state) {
    GameState g = ProgressWith(static_cast<int>(state.range(0)));
    size_t size = 0;
    for (auto _ : state) {
        auto bytes = SaveFormat::Write(g);
        size = bytes ? bytes->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    PerRecord(state, static_cast<size_t>(state.range(0)), size);
}

void BM_ReadGameState(benchmark::State& state) {
    std::vector<uint8_t> bytes = ProgressFile(static_cast<int>(state.range(0)));
    if (auto first = SaveFormat::ReadGameState(bytes); !first) {
        state.SkipWithError(
            ("the progress file does not read: " + first.GetError().message).c_str());
        return;
    }
    for (auto _ : state) {
        auto g = SaveFormat::ReadGameState(bytes);
        benchmark::DoNotOptimize(g);
    }
    PerRecord(state, static_cast<size_t>(state.range(0)), bytes.size());
}

void BM_WriteLevelData(benchmark::State& state) {
    LevelFactory::GroupList groups = StoryTimes(static_cast<int>(state.range(0)));
    size_t size = 0;
    for (auto _ : state) {
        auto bytes = LevelDataFormat::Write(groups);
        size = bytes ? bytes->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    PerRecord(state, LevelCount(groups), size);
}

// The game reads a downloaded level-data file within 16 MB; the hundredfold story is larger,
// and is read here through the same reader and checks with that one bound raised.
engine::nrbf::ReadLimits BenchLimits() {
    engine::nrbf::ReadLimits limits;
    limits.maxBytes = 64u << 20;
    return limits;
}

void BM_ReadLevelData(benchmark::State& state) {
    std::vector<uint8_t> bytes = LevelDataFile(static_cast<int>(state.range(0)));
    const engine::nrbf::ReadLimits limits = BenchLimits();
    auto first = LevelDataFormat::Read(bytes, limits);
    if (!first) {
        state.SkipWithError(
            ("the level-data file does not read: " + first.GetError().message).c_str());
        return;
    }
    size_t levels = LevelCount(*first);
    for (auto _ : state) {
        auto groups = LevelDataFormat::Read(bytes, limits);
        benchmark::DoNotOptimize(groups);
    }
    PerRecord(state, levels, bytes.size());
}

// The stream layer alone, on the progress file's document.
void BM_WriteGameStateDocument(benchmark::State& state) {
    auto doc =
        nrbf::ToDocument(SaveFormat::ToStored(ProgressWith(static_cast<int>(state.range(0)))));
    for (auto _ : state) {
        auto bytes = nrbf::Write(*doc);
        benchmark::DoNotOptimize(bytes);
    }
    PerRecord(state, static_cast<size_t>(state.range(0)), 0);
}

// A progress file BinaryFormatter wrote, read into the game's record.
void BM_ReadBinaryFormatterFile(benchmark::State& state) {
    const char* path = std::getenv("PIGMORA_BF_FILE");
    if (path == nullptr) {
        state.SkipWithError("PIGMORA_BF_FILE is not set");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    auto first = SaveFormat::ReadGameState(bytes);
    if (!first) {
        state.SkipWithError(("the file does not read: " + first.GetError().message).c_str());
        return;
    }
    for (auto _ : state) {
        auto g = SaveFormat::ReadGameState(bytes);
        benchmark::DoNotOptimize(g);
    }
    PerRecord(state, (*first)->levelStats.size(), bytes.size());
}

BENCHMARK(BM_WriteGameState)->Arg(300)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadGameState)->Arg(300)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteLevelData)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadLevelData)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteGameStateDocument)->Arg(300)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadBinaryFormatterFile)->Unit(benchmark::kMicrosecond);

// The files the benchmarks read, for BinaryFormatter to be timed on: gameState-N.gd with N
// level results and levelData-N.ld with the story N times.
int WriteFiles(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    auto put = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return !bytes.empty() && static_cast<bool>(out);
    };
    bool ok = true;
    for (int n : {300, 3000, 30000}) {
        ok = put("gameState-" + std::to_string(n) + ".gd", ProgressFile(n)) && ok;
    }
    for (int n : {1, 10, 100}) {
        ok = put("levelData-" + std::to_string(n) + ".ld", LevelDataFile(n)) && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "nrbf_bench: cannot write the files into %s\n", dir.c_str());
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    engine::Debug::SetPrintLevel(engine::LogLevel::WARNING);
    if (argc == 3 && std::strcmp(argv[1], "--write-files") == 0) {
        return WriteFiles(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
