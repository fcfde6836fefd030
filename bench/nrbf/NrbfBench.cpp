// Reading and writing a progress file with many level results. Run by compare.sh beside
// mono's BinaryFormatter on the same file; PIGMORA_BF_FILE names that file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/nrbf/Record.h"
#include "tests/nrbf/TestCases.h"

namespace {

namespace nrbf = engine::nrbf;
using pigtest::Progress;

std::vector<uint8_t> FileOf(int levels) {
    auto bytes = nrbf::WriteRecord(pigtest::MakeBigProgress(levels));
    return bytes.Ok() ? *bytes : std::vector<uint8_t>{};
}

const nrbf::ReadOptions& Options() {
    static const nrbf::ReadOptions options{nrbf::AllowListFor<Progress>(), {}};
    return options;
}

// Typed read: bytes to a Progress record, as the game loads its save.
void BM_ReadProgress(benchmark::State& state) {
    std::vector<uint8_t> bytes = FileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto p = nrbf::ReadRecord<Progress>(bytes, Options());
        benchmark::DoNotOptimize(p);
    }
    state.SetComplexityN(static_cast<int64_t>(bytes.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// Typed write: a Progress record to bytes, as the game saves.
void BM_WriteProgress(benchmark::State& state) {
    Progress p = pigtest::MakeBigProgress(static_cast<int>(state.range(0)));
    size_t size = 0;
    for (auto _ : state) {
        auto bytes = nrbf::WriteRecord(p);
        size = bytes->size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetComplexityN(static_cast<int64_t>(size));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The stream layer alone: a document to bytes.
void BM_WriteDocument(benchmark::State& state) {
    auto doc = nrbf::ToDocument(pigtest::MakeBigProgress(static_cast<int>(state.range(0))));
    size_t size = 0;
    for (auto _ : state) {
        auto bytes = nrbf::Write(*doc);
        size = bytes->size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetComplexityN(static_cast<int64_t>(size));
}

// The stream layer alone: bytes to a document.
void BM_ReadDocument(benchmark::State& state) {
    std::vector<uint8_t> bytes = FileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto doc = nrbf::Read(bytes, Options());
        benchmark::DoNotOptimize(doc);
    }
    state.SetComplexityN(static_cast<int64_t>(bytes.size()));
}

// The stream layer into a document whose memory is reused, as ReadRecord does.
void BM_ReadDocumentReused(benchmark::State& state) {
    std::vector<uint8_t> bytes = FileOf(static_cast<int>(state.range(0)));
    nrbf::Document doc;
    for (auto _ : state) {
        auto done = nrbf::ReadInto(bytes, Options(), doc);
        benchmark::DoNotOptimize(done);
    }
    state.SetComplexityN(static_cast<int64_t>(bytes.size()));
}

// The mapping layer alone: a document to a Progress record.
void BM_MapProgress(benchmark::State& state) {
    std::vector<uint8_t> bytes = FileOf(static_cast<int>(state.range(0)));
    auto doc = nrbf::Read(bytes, Options());
    for (auto _ : state) {
        auto p = nrbf::FromDocument<Progress>(*doc);
        benchmark::DoNotOptimize(p);
    }
    state.SetComplexityN(static_cast<int64_t>(bytes.size()));
}

// The file BinaryFormatter wrote, read into our record.
void BM_ReadBinaryFormatterFile(benchmark::State& state) {
    const char* path = std::getenv("PIGMORA_BF_FILE");
    if (path == nullptr) {
        state.SkipWithError("PIGMORA_BF_FILE is not set");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    if (!nrbf::ReadRecord<Progress>(bytes, Options()).Ok()) {
        state.SkipWithError("the file does not read");
        return;
    }
    for (auto _ : state) {
        auto p = nrbf::ReadRecord<Progress>(bytes, Options());
        benchmark::DoNotOptimize(p);
    }
}

BENCHMARK(BM_ReadProgress)->RangeMultiplier(10)->Range(300, 30000)->Complexity(benchmark::oN);
BENCHMARK(BM_WriteProgress)->RangeMultiplier(10)->Range(300, 30000)->Complexity(benchmark::oN);
BENCHMARK(BM_WriteDocument)->RangeMultiplier(10)->Range(300, 30000)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadDocument)->RangeMultiplier(10)->Range(300, 30000)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadDocumentReused)->RangeMultiplier(10)->Range(300, 30000)->Complexity(benchmark::oN);
BENCHMARK(BM_MapProgress)->RangeMultiplier(10)->Range(300, 30000)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadBinaryFormatterFile);

}  // namespace

BENCHMARK_MAIN();
