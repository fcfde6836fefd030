// Drawing cost per frame into the offscreen target: 500 block sprites plus 2,000 particles
// (a busy play field), split into building the draw list and rasterising it. Each frame is
// also drawn with plain SDL calls (one SDL_RenderCopy per sprite and particle with its colour
// and alpha mod) in the same run, the reference tools/run-benchmarks holds ours against; and
// through a real window (hardware and software renderer) when there is a display.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderModule.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Window.h"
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

    // `tinted`: every block tinted with one of the game's colours, as grey and powered blocks
    // and fading sprites are.
    explicit Scene(bool tinted = false) {
        GameObject::Create("Camera")->AddComponent<Camera>().orthographicSize = 9.6f;
        auto block = Block();
        // 500 blocks: a field of 10 x 50, overlapping in layers as falling stacks do.
        for (int i = 0; i < 500; ++i) {
            GameObject* o = GameObject::Create("Block");
            o->SetPosition({-4.5f + (i % 10), -9.0f + (i / 10) * 0.36f, 0});
            auto& r = o->AddComponent<SpriteRenderer>();
            r.sprite = block;
            r.sortingOrder = i % 3;
            if (tinted) {
                static const Color TINTS[] = {{0.55f, 0.55f, 0.55f, 1},
                                              {1, 0.45f, 0.4f, 1},
                                              {0.5f, 0.8f, 1, 1},
                                              {1, 0.9f, 0.3f, 1}};
                r.color = TINTS[i % 4];
            }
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

// The whole frame: simulate the particles, build the list, draw it offscreen; ours (on the
// band threads, or on one), then the same with plain SDL calls.
void Frame(benchmark::State& state, bool tinted, bool plain, int threads = 0) {
    Scene s(tinted);
    DrawList list;
    auto target = RenderModule::Get().Offscreen();
    (*target)->SetPlainDrawing(plain);
    (*target)->SetDrawThreads(threads);
    for (auto _ : state) {
        s.particles->Simulate(1.0f / 60);
        RenderModule::Get().BuildDrawList(list);
        (*target)->Draw(list);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cache_MB"] = static_cast<double>((*target)->SpriteCacheBytes()) / 1048576.0;
    (*target)->SetDrawThreads(0);
}
void BM_Frame(benchmark::State& state) {
    Frame(state, false, false);
}
void BM_FramePlain(benchmark::State& state) {
    Frame(state, false, true);
}
void BM_FrameTinted(benchmark::State& state) {
    Frame(state, true, false);
}
void BM_FrameTintedPlain(benchmark::State& state) {
    Frame(state, true, true);
}
void BM_FrameOneThread(benchmark::State& state) {
    Frame(state, false, false, 1);
}
void BM_FrameTintedOneThread(benchmark::State& state) {
    Frame(state, true, false, 1);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameTinted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameTintedPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameTintedOneThread)->Unit(benchmark::kMillisecond);

// The same frame through a window at its default size, presented (no vsync), when there is a
// display (tools/run-benchmarks starts a virtual one).
void WindowFrame(benchmark::State& state, bool software) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    Scene s;
    WindowConfig config;
    config.vsync = false;
    config.software = software;
    auto window = Window::Open(config);
    if (!window) {
        state.SkipWithError(window.GetError().message.c_str());
        return;
    }
    DrawList list;
    for (auto _ : state) {
        s.particles->Simulate(1.0f / 60);
        RenderModule::Get().BuildDrawList(list);
        (*window)->Present(list);
    }
}
void BM_WindowFrame(benchmark::State& state) {
    WindowFrame(state, false);
}
void BM_WindowFrameSoftware(benchmark::State& state) {
    WindowFrame(state, true);
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFrameSoftware)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
