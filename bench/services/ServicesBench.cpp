// The cost of the per-colour achievements when a frame clears many blocks: 1,000 cleared
// blocks (three increments each, over the nine colours, plain and powered) reported in one
// frame. The main thread's part is counting them and, the next frame, handing the batch to
// the game services; the store's single write runs on the services' worker and is measured
// apart, as the time until its answer arrives.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "game/services/PlayGamesConfiguration.h"
#include "game/services/ServicesManager.h"
#include "sdk/Sdk.h"
#include "tests/support/LocalServices.h"

using namespace pigmora;

namespace {

constexpr int CLEARS = 1000;

struct Account {
    std::filesystem::path folder;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<sdk::Sdk> services;

    Account() {
        folder = std::filesystem::temp_directory_path() / "pigmora-services-bench";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        engine::DataFolder::SetPath(folder);
        engine = std::make_unique<engine::Engine>(
            engine::EngineConfig{.waitForWorkers = false, .seed = 1});
        services = testsupport::InstallLocalGameServices(folder / "services.db");
        bool done = false;
        services->gameServices->SignIn(
            [&](sdk::ServiceStatus, const sdk::Player&) { done = true; });
        while (!done) {
            engine->RunFrame(1.0 / 60);
        }
    }
    ~Account() {
        ServicesManager::SetSdk(nullptr);
        services.reset();
        engine.reset();
        ServicesManager::Reset();
        std::filesystem::remove_all(folder);
    }
};

void ClearBlocks() {
    for (int i = 0; i < CLEARS; ++i) {
        PlayGamesConfiguration::IncrementMatch(static_cast<CubeColor>(1 + i % 9), i % 4 == 0);
    }
}

// The main thread: the clearing frame's counting and the next frame's hand-over.
void BM_ThousandClearsMainThread(benchmark::State& state) {
    engine::Debug::SetMuted(true);
    Account account;
    for (auto _ : state) {
        ClearBlocks();
        account.engine->RunFrame(1.0 / 60);  // the batch leaves for the worker
        state.PauseTiming();
        // Let the worker finish so that the next round measures the same work.
        bool answered = false;
        account.services->gameServices->LoadAchievements(
            [&](sdk::ServiceStatus, const auto&) { answered = true; });
        while (!answered) {
            account.engine->RunFrame(1.0 / 60);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * CLEARS);
}
BENCHMARK(BM_ThousandClearsMainThread)->Unit(benchmark::kMicrosecond);

// The worker: from the hand-over until the store's one write has been answered.
void BM_ThousandClearsStoreWrite(benchmark::State& state) {
    engine::Debug::SetMuted(true);
    Account account;
    std::vector<sdk::AchievementIncrement> batch;
    for (int i = 0; i < 9; ++i) {
        for (const auto& id :
             PlayGamesConfiguration::MatchAchievements(static_cast<CubeColor>(1 + i), i % 2 == 0)) {
            batch.push_back({id, CLEARS / 9});
        }
    }
    for (auto _ : state) {
        bool answered = false;
        account.services->gameServices->IncrementAchievements(
            batch, [&](const std::vector<sdk::AchievementResult>&) { answered = true; });
        while (!answered) {
            account.engine->RunFrame(1.0 / 60);
        }
    }
}
BENCHMARK(BM_ThousandClearsStoreWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
