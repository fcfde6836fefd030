// A settled field of 120 unit blocks in 9 columns between a floor and two walls: the cost of
// one physics step alone, and of one step plus the play field's per-block queries (four
// one-unit neighbour probes and one support probe) through our physics layer; and the two
// measured turn about in one run, for their ratio.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

using namespace engine;

namespace {

// Builds the settled world that the benchmarks share. The member initializer creates the engine
// before the constructor body runs, so it exists when the first object is made.
struct Field {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::vector<GameObject*> blocks;

    Field() {
        auto wall = [](Vector2 at, Vector2 size) {
            GameObject* go = GameObject::Create("Wall");
            go->SetPosition({at.x, at.y, 0});
            go->AddComponent<BoxCollider2D>(size);
        };
        // The floor's top is at -7 + 0.5 = -6.5, and the inner wall faces are at x = -4.75 and
        // 5.25. Block centres run from -3.75 to 4.25, so the outer columns stay clear of the
        // walls.
        wall({0.25f, -7.0f}, {12.0f, 1.0f});
        wall({-5.25f, 0.0f}, {1.0f, 20.0f});
        wall({5.75f, 0.0f}, {1.0f, 20.0f});
        // 120 blocks fill 13 rows of nine and leave three in a fourteenth; the last, i = 119, is
        // column 2, row 13, at y = 7.
        for (int i = 0; i < 120; ++i) {
            int column = i % 9, row = i / 9;
            GameObject* go = GameObject::Create("Block");
            go->SetPosition({-3.75f + column, -6.0f + row * 1.0f, 0});
            auto& rb = go->AddComponent<Rigidbody2D>();
            rb.SetFixedRotation(true);
            // Slightly under one unit, so neighbours at unit spacing start 0.02 apart instead of
            // touching.
            go->AddComponent<BoxCollider2D>(Vector2{0.98f, 0.98f});
            blocks.push_back(go);
        }
        // Lets the stacks come to rest here, outside the timed loops.
        for (int i = 0; i < 600; ++i) {
            Physics2D::World().Step(Engine::FIXED_DELTA_TIME);
        }
    }
};

void BM_Step(benchmark::State& state) {
    Field field;
    PhysicsWorld& world = Physics2D::World();
    for (auto _ : state) {
        world.Step(Engine::FIXED_DELTA_TIME);
    }
}
BENCHMARK(BM_Step);

void BM_StepWithQueries(benchmark::State& state) {
    Field field;
    PhysicsWorld& world = Physics2D::World();
    std::array<RaycastHit2D, 20> hits{};
    std::array<RaycastHit2D, 10> below{};
    const Vector2 dirs[4] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    for (auto _ : state) {
        world.Step(Engine::FIXED_DELTA_TIME);
        int total = 0;
        // Positions are read again after each step, so the difference from BM_Step covers those
        // reads as well as 120 x 5 = 600 raycasts.
        for (GameObject* b : field.blocks) {
            Vector2 p = b->Position().XY();
            for (Vector2 d : dirs) {
                total += world.Raycast(p, d, 1.0f, 1, hits);
            }
            // From the centre, 0.75 reaches about 0.26 below the block's lower edge at 0.49.
            total += world.Raycast(p, {0, -1}, 0.75f, 1025, below);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_StepWithQueries);

// The play field's probes of every block of a settled field, from positions read once, each
// block keeping its probes' answers as the play field's blocks do (RayMemo).
struct Probes {
    explicit Probes(const Field& field) {
        Physics2D::World().Step(Engine::FIXED_DELTA_TIME);
        for (GameObject* b : field.blocks) {
            origins.push_back(b->Position().XY());
        }
        memos.resize(origins.size());
    }
    // Hits found, so that the work is not optimised away.
    int CastAll(PhysicsWorld& world) {
        int total = 0;
        for (size_t i = 0; i < origins.size(); ++i) {
            Vector2 p = origins[i];
            for (int d = 0; d < 4; ++d) {
                total += world.Raycast(p, DIRS[d], 1.0f, 1, hits, memos[i][d]);
            }
            total += world.Raycast(p, {0, -1}, 0.75f, 1025, below, memos[i][4]);
        }
        return total;
    }
    static constexpr Vector2 DIRS[4] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    std::vector<Vector2> origins;
    std::vector<std::array<RayMemo, 5>> memos;
    std::array<RaycastHit2D, 20> hits{};
    std::array<RaycastHit2D, 10> below{};
};

// The queries alone: a settled field is answered from the blocks' memos.
void BM_QueriesOnly(benchmark::State& state) {
    Field field;
    Probes probes(field);
    PhysicsWorld& world = Physics2D::World();
    for (auto _ : state) {
        benchmark::DoNotOptimize(probes.CastAll(world));
    }
}
BENCHMARK(BM_QueriesOnly);

// The two above in one run, in batches turn about, so that a loaded machine slows both alike:
// `ratio` is the queries' time over the step's (the target is at most 0.5).
void BM_QueriesOverStep(benchmark::State& state) {
    Field field;
    Probes probes(field);
    PhysicsWorld& world = Physics2D::World();
    using Clock = std::chrono::steady_clock;
    constexpr int BATCH = 32;
    Clock::duration queries{}, steps{};
    int total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int k = 0; k < BATCH; ++k) {
            total += probes.CastAll(world);
        }
        const auto t1 = Clock::now();
        for (int k = 0; k < BATCH; ++k) {
            world.Step(Engine::FIXED_DELTA_TIME);
        }
        const auto t2 = Clock::now();
        queries += t1 - t0;
        steps += t2 - t1;
    }
    benchmark::DoNotOptimize(total);
    const double n = static_cast<double>(state.iterations()) * BATCH;
    state.counters["queries_ns"] = std::chrono::duration<double, std::nano>(queries).count() / n;
    state.counters["step_ns"] = std::chrono::duration<double, std::nano>(steps).count() / n;
    state.counters["ratio"] = std::chrono::duration<double>(queries).count() /
                              std::chrono::duration<double>(steps).count();
}
BENCHMARK(BM_QueriesOverStep);

// The same without the blocks' memos: every probe goes to the ray index.
void BM_QueriesOnlyNoMemo(benchmark::State& state) {
    Field field;
    PhysicsWorld& world = Physics2D::World();
    world.Step(Engine::FIXED_DELTA_TIME);
    std::vector<Vector2> origins;
    for (GameObject* b : field.blocks) {
        origins.push_back(b->Position().XY());
    }
    std::array<RaycastHit2D, 20> hits{};
    std::array<RaycastHit2D, 10> below{};
    const Vector2 dirs[4] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    for (auto _ : state) {
        int total = 0;
        for (Vector2 p : origins) {
            for (Vector2 d : dirs) {
                total += world.Raycast(p, d, 1.0f, 1, hits);
            }
            total += world.Raycast(p, {0, -1}, 0.75f, 1025, below);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_QueriesOnlyNoMemo);

}  // namespace

BENCHMARK_MAIN();
