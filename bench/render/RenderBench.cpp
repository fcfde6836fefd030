// Drawing cost per frame into the offscreen target: 500 block sprites plus 2,000 particles
// (a busy play field), split into building the draw list and rasterising it.

#include <benchmark/benchmark.h>

#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderModule.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

using namespace engine;

namespace {

// A 128-pixel block picture with a soft edge, as the content's blocks are.
std::shared_ptr<const Sprite> Block() {
    std::vector<uint8_t> px(128 * 128 * 4);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            size_t i = (static_cast<size_t>(y) * 128 + x) * 4;
            bool edge = x < 4 || y < 4 || x > 123 || y > 123;
            px[i] = static_cast<uint8_t>(40 + x);
            px[i + 1] = static_cast<uint8_t>(60 + y);
            px[i + 2] = 220;
            px[i + 3] = edge ? 80 : 255;
        }
    }
    return Sprite::FromTexture(Texture::FromRgba(128, 128, px, "block"), 128.0f);
}

struct Scene {
    Engine engine;
    ParticleSystem* particles = nullptr;

    Scene() {
        GameObject::Create("Camera")->AddComponent<Camera>().orthographicSize = 9.6f;
        auto block = Block();
        // 500 blocks: a field of 10 x 50, overlapping in layers as falling stacks do.
        for (int i = 0; i < 500; ++i) {
            GameObject* o = GameObject::Create("Block");
            o->SetPosition({-4.5f + (i % 10), -9.0f + (i / 10) * 0.36f, 0});
            auto& r = o->AddComponent<SpriteRenderer>();
            r.sprite = block;
            r.sortingOrder = i % 3;
        }
        particles = &GameObject::Create("Particles")->AddComponent<ParticleSystem>();
        particles->main.maxParticles = 2000;
        particles->main.startLifetime = 1000;
        particles->main.startSize = 0.2f;
        particles->shape.shape = EmitterShape::CIRCLE;
        particles->shape.radius = 8.0f;
        particles->additive = true;
        particles->Emit(2000);
    }
};

void BM_BuildDrawList(benchmark::State& state) {
    Scene s;
    DrawList list;
    for (auto _ : state) {
        RenderModule::Get().BuildDrawList(list);
        benchmark::DoNotOptimize(list.Size());
    }
    state.counters["commands"] = static_cast<double>(list.Size());
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMicrosecond);

void BM_Rasterise(benchmark::State& state) {
    Scene s;
    DrawList list;
    RenderModule::Get().BuildDrawList(list);
    auto target = RenderModule::Get().Offscreen();
    for (auto _ : state) {
        (*target)->Draw(list);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Rasterise)->Unit(benchmark::kMillisecond);

// The whole frame: simulate the particles, build the list, draw it offscreen.
void BM_Frame500Sprites2000Particles(benchmark::State& state) {
    Scene s;
    DrawList list;
    auto target = RenderModule::Get().Offscreen();
    for (auto _ : state) {
        s.particles->Simulate(1.0f / 60);
        RenderModule::Get().BuildDrawList(list);
        (*target)->Draw(list);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame500Sprites2000Particles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
