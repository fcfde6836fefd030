// The play field's cost: one full game fixed step (controller, blocks, suckers, match pass,
// physics) with 30 to 240 settled blocks against the bare Box2D step of the same world; a whole
// 120-second level simulated headless; the peak memory of a headless level of 150 blocks; the
// first second of a full field and of a level at the block limit; and the game's busiest frame (150
// blocks of every colour, grey and powered ones among them, eight suckers with their particles, the
// HUD and the pause view over it) drawn offscreen, ours and with plain SDL calls.

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <sys/resource.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/AssetBundle.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/RenderModule.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/UIEvents.h"
#include "engine/ui/Layout.h"
#include "game/assets/CubeAssets.h"
#include "game/assets/FieldArt.h"
#include "game/assets/GameAssetManager.h"
#include "game/core/MyEventSystem.h"
#include "game/gameplay/CubeScript.h"
#include "game/gameplay/GameControlScript.h"
#include "game/gameplay/PlayField.h"
#include "game/gameplay/WinLoseChecker.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelLimits.h"
#include "game/levels/StartingBlock.h"
#include "game/levels/WinLoseConditions.h"
#include "game/progress/Globals.h"
#include "game/ui/UIRegistration.h"

using namespace pigmora;

namespace {

constexpr double FRAME = 1.0 / 60.0;

// A level whose field starts with `blocks` settled blocks in a two-colour checkerboard (no
// three of a colour touch), filled row by row from the floor; past `rows` rows the rows start
// again from the floor, so that blocks share cells; `allColors` uses every colour that can rest
// in a full field instead, grey included, laid so that no two blocks of a colour touch (each row
// shifts the colours by three). White is left out: it joins whatever touches it, so a white block
// with two neighbours is a match.
std::shared_ptr<LevelImpl> Level(int blocks, float spawnFrequency, int rows = 1 << 30,
                                 bool allColors = false) {
    auto level = std::make_shared<LevelImpl>();
    level->SetValidSpawnColors(std::make_shared<ColorArray>(
        ColorArray{CubeColor::BLUE, CubeColor::RED, CubeColor::YELLOW, CubeColor::GREEN}));
    level->SetSpawnFrequency(spawnFrequency);
    auto conditions = std::make_shared<WinLoseConditions>();
    conditions->score = 1000000;  // out of reach: the level plays on for the whole run
    for (int i = 0; i < blocks; ++i) {
        StartingBlock b;
        b.x = i % 9;
        b.y = (i / 9) % rows;
        b.color = (b.x + b.y) % 2 == 0 ? CubeColor::BLUE : CubeColor::RED;
        if (allColors) {
            static const CubeColor ALL[] = {CubeColor::BLUE,   CubeColor::RED,   CubeColor::PURPLE,
                                            CubeColor::YELLOW, CubeColor::GREEN, CubeColor::ORANGE,
                                            CubeColor::GREY,   CubeColor::BLACK};
            b.color = ALL[(b.x + 3 * b.y) % std::size(ALL)];
        }
        conditions->startingBlocks.push_back(b);
    }
    level->SetWinLoseConditions(conditions);
    if (allColors) {
        level->SetSuckerLayout(LevelInterface::SuckerLayout::EIGHT);
    }
    level->InitializeForGame();
    return level;
}

struct Run {
    std::unique_ptr<engine::Engine> engine;

    // As the game runs a level: its screens registered, a new game in memory (its saves in a
    // folder of the benchmark's own).
    // `looks`, when given, runs once the engine is up, before the level scene loads.
    explicit Run(std::shared_ptr<LevelImpl> level, void (*looks)() = nullptr) {
        static const bool prepared = [] {
            RegisterUIComponents();
            auto dir = std::filesystem::temp_directory_path() /
                       ("pigmora-level-bench-" + std::to_string(::getpid()));
            std::filesystem::create_directories(dir);
            engine::DataFolder::SetPath(dir);
            engine::Debug::SetPrintLevel(engine::LogLevel::WARNING);
            return true;
        }();
        (void)prepared;
        MyEventSystem::ClearAll();
        Globals::Reset();
        Globals::Load();
        engine = std::make_unique<engine::Engine>(
            engine::EngineConfig{.waitForWorkers = true, .seed = 1});
        if (looks != nullptr) {
            looks();
        }
        Globals::currentLevel = std::move(level);
        engine::SceneManager::RegisterScene(2, "Level", &PlayField::BuildLevelScene);
        engine->LoadSceneNow(2);
        engine->RunFrame(FRAME);
        engine::UIEvents::Send("LevelStart");
    }
    void Seconds(double s, double frame = FRAME) {
        for (double t = 0; t < s - 1e-9; t += frame) {
            engine->RunFrame(frame);
        }
    }
};

// A field taller than the lose height would end the level at once; the checker is kept from
// hearing the height so that the field plays on and is measured.
void IgnoreLoseHeight() {
    if (auto* checker = PlayField::FindController()->Owner()->GetComponent<WinLoseChecker>()) {
        MyEventSystem::OnLoseHeight.Unsubscribe(
            LoseHeight::Of<&WinLoseChecker::OnLoseHeight>(checker));
    }
}

// Settled: every body of the field asleep, as it is between spawns (120 blocks in nine columns
// make a fourteenth row, above the lose height).
void Settle(Run& run) {
    IgnoreLoseHeight();
    run.Seconds(20);
}

void BM_FullGameStepSettled(benchmark::State& state) {
    Run run(Level(static_cast<int>(state.range(0)), 1e9f));
    Settle(run);
    for (auto _ : state) {
        run.engine->RunFrame(engine::Engine::FIXED_DELTA_TIME);  // one fixed step and one frame
    }
    state.counters["blocks"] = static_cast<double>(PlayField::FindController()->Blocks().size());
}
BENCHMARK(BM_FullGameStepSettled)->Arg(30)->Arg(60)->Arg(120)->Arg(240);

void BM_BareBox2DStepSettled(benchmark::State& state) {
    Run run(Level(static_cast<int>(state.range(0)), 1e9f));
    Settle(run);
    b2World& world = engine::Physics2D::World().World();
    auto& settings = engine::Physics2D::World().Settings();
    for (auto _ : state) {
        world.Step(engine::Engine::FIXED_DELTA_TIME, settings.velocityIterations,
                   settings.positionIterations);
    }
    state.counters["bodies"] = world.GetBodyCount();
}
BENCHMARK(BM_BareBox2DStepSettled)->Arg(30)->Arg(60)->Arg(120)->Arg(240);

// The two above, interleaved in batches within one run, so that a loaded machine slows both
// alike: `ratio` is the full game step's time over the bare Box2D step's (the target is at most
// 1.3 at every size).
void BM_FullOverBareStepSettled(benchmark::State& state) {
    Run run(Level(static_cast<int>(state.range(0)), 1e9f));
    Settle(run);
    b2World& world = engine::Physics2D::World().World();
    auto& settings = engine::Physics2D::World().Settings();
    using Clock = std::chrono::steady_clock;
    constexpr int BATCH = 64;
    Clock::duration full{}, bare{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < BATCH; ++i) {
            run.engine->RunFrame(engine::Engine::FIXED_DELTA_TIME);
        }
        auto t1 = Clock::now();
        for (int i = 0; i < BATCH; ++i) {
            world.Step(engine::Engine::FIXED_DELTA_TIME, settings.velocityIterations,
                       settings.positionIterations);
        }
        auto t2 = Clock::now();
        full += t1 - t0;
        bare += t2 - t1;
    }
    const double steps = static_cast<double>(state.iterations()) * BATCH;
    state.counters["full_ns"] = std::chrono::duration<double, std::nano>(full).count() / steps;
    state.counters["bare_ns"] = std::chrono::duration<double, std::nano>(bare).count() / steps;
    state.counters["ratio"] =
        std::chrono::duration<double>(full).count() / std::chrono::duration<double>(bare).count();
}
BENCHMARK(BM_FullOverBareStepSettled)->Arg(30)->Arg(60)->Arg(120)->Arg(240);

// The game's looks: the built bundles registered as the boot scene registers them and the
// scene layouts of the source tree.
void LoadLooks() {
    static const bool loaded = [] {
        engine::BundleFolder::Set(PIGMORA_BUILT_BUNDLES);
        engine::ui::LayoutFolder::Set(PIGMORA_SOURCE_LAYOUTS);
        return true;
    }();
    (void)loaded;
    engine::GameObject* o = engine::GameObject::Create("GameAssetManager");
    engine::SceneManager::DontDestroyOnLoad(o);
    auto& registry = o->AddComponent<GameAssetManager>();
    for (const char* name : {"cube", "ui", "templates"}) {
        if (auto b = engine::AssetBundle::LoadFromFile(std::string(PIGMORA_BUILT_BUNDLES) + "/" +
                                                       name)) {
            registry.AddAssetBundle(name, *b);
        }
    }
    CubeAssets::Initialize();
    SuckerAssets::Initialize();
    FieldArt::Initialize();
}

// PIGMORA_BENCH_FRAME=FILE saves the frame drawn as FILE.png (FILE-plain.png for the plain
// drawing), to see what is measured.
void BusiestFrame(benchmark::State& state, bool plain, int threads = 0) {
    Run run(Level(150, 1e9f, 1 << 30, true), &LoadLooks);
    IgnoreLoseHeight();
    run.Seconds(3);  // settled, the suckers' streams running
    int n = 0;
    for (engine::GameObject* o : PlayField::FindController()->Blocks()) {
        if (CubeScript* cube = GameControlScript::CubeOf(o); cube != nullptr && n++ % 5 == 0) {
            cube->SetPowered();
        }
    }
    run.Seconds(1);
    engine::UIEvents::Send("PauseLevel");
    run.Seconds(1);
    double blocks = 0, grey = 0, powered = 0;
    for (engine::GameObject* o : PlayField::FindController()->Blocks()) {
        if (CubeScript* cube = GameControlScript::CubeOf(o)) {
            ++blocks;
            grey += cube->ColorType() == CubeColor::GREY;
            powered += cube->IsPowered();
        }
    }
    state.counters["blocks"] = blocks;
    state.counters["grey"] = grey;
    state.counters["powered"] = powered;
    const engine::DrawList& frame = engine::RenderModule::Get().LastFrame();
    auto target = engine::RenderModule::Get().Offscreen();
    if (!target) {
        state.SkipWithError(target.GetError().message.c_str());
        return;
    }
    (*target)->SetPlainDrawing(plain);
    (*target)->SetDrawThreads(threads);
    if (const char* file = std::getenv("PIGMORA_BENCH_FRAME")) {
        (*target)->Draw(frame);
        if (auto saved = (*target)->SavePng(std::string(file) + (plain ? "-plain.png" : ".png"));
            !saved) {
            state.SkipWithError(saved.GetError().message.c_str());
            return;
        }
    }
    for (auto _ : state) {
        (*target)->Draw(frame);
        benchmark::ClobberMemory();
    }
    state.counters["commands"] = static_cast<double>(frame.Size());
    double lines = 0, texts = 0, fills = 0, turned = 0, added = 0;
    for (const engine::DrawCommand& c : frame.Commands()) {
        added += c.kind == engine::DrawKind::SPRITE && c.additive;
        lines += c.kind == engine::DrawKind::LINE;
        texts += c.kind == engine::DrawKind::TEXT;
        fills += c.kind == engine::DrawKind::FILL_RECT || c.kind == engine::DrawKind::OUTLINE_RECT;
        turned += c.kind == engine::DrawKind::SPRITE && c.rotation != 0.0f;
    }
    state.counters["lines"] = lines;
    state.counters["texts"] = texts;
    state.counters["rects"] = fills;
    state.counters["rotated"] = turned;
    state.counters["additive"] = added;
    state.counters["cache_MB"] = static_cast<double>((*target)->SpriteCacheBytes()) / 1048576.0;
    (*target)->SetPlainDrawing(false);
    (*target)->SetDrawThreads(0);
}
void BM_BusiestFrame(benchmark::State& state) {
    BusiestFrame(state, false);
}
void BM_BusiestFramePlain(benchmark::State& state) {
    BusiestFrame(state, true);
}
void BM_BusiestFrameOneThread(benchmark::State& state) {
    BusiestFrame(state, false, 1);
}
BENCHMARK(BM_BusiestFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusiestFramePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusiestFrameOneThread)->Unit(benchmark::kMillisecond);

// A whole level of two minutes, from "LevelStart" to its end, at the headless frame time:
// a block every two seconds falling into the field, landing, snapping and matching.
void BM_Level120Seconds(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Run run(Level(0, 2.0f));
        state.ResumeTiming();
        run.Seconds(120);
        state.PauseTiming();
        state.counters["blocks"] =
            static_cast<double>(PlayField::FindController()->Blocks().size());
        state.counters["score"] = PlayField::FindController()->playerScore;
        run.engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Level120Seconds)->Unit(benchmark::kMillisecond);

// Peak resident memory of the process once a level of 150 blocks has run (the figure includes
// the benchmark program itself, so it bounds the level's own use from above).
void BM_PeakMemory150Blocks(benchmark::State& state) {
    for (auto _ : state) {
        Run run(Level(150, 1e9f));
        run.Seconds(10);
        benchmark::DoNotOptimize(PlayField::FindController());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_PeakMemory150Blocks)->Iterations(1)->Unit(benchmark::kMillisecond);

// The start and first second of a level with one block in every cell of the twenty rows a
// level may use, from the scene load through "LevelStart" and one second of play; and of a level
// at the block limit, its 2,000 blocks crowded into the same rows (one takes each cell, the rest
// are left out; made in place they would start inside each other and burst apart).
void BM_FirstSecondOfAFullLevel(benchmark::State& state) {
    const auto blocks = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto level = Level(blocks, 2.0f, LevelLimits::ROWS);
        Run run(std::move(level));
        // Rows above the lose height would end the level as soon as a block rests there: the
        // second is played out, as with the settled fields above.
        if (auto* checker = PlayField::FindController()->Owner()->GetComponent<WinLoseChecker>()) {
            MyEventSystem::OnLoseHeight.Unsubscribe(
                LoseHeight::Of<&WinLoseChecker::OnLoseHeight>(checker));
        }
        run.Seconds(1);
        state.PauseTiming();
        state.counters["blocks_left"] =
            static_cast<double>(PlayField::FindController()->Blocks().size());
        run.engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSecondOfAFullLevel)
    ->Arg(static_cast<int64_t>(LevelLimits::COLUMNS* LevelLimits::ROWS))
    ->Arg(static_cast<int64_t>(LevelLimits::MAX_BLOCKS))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
