#include "game/gameplay/GraphicsQualityController.h"

#include <algorithm>
#include <numeric>

#include "engine/scene/Time.h"
#include "game/core/MyEventSystem.h"
#include "game/progress/Globals.h"

namespace pigmora {
namespace {

constexpr float NEUTRAL_FPS = 30.0f;

}  // namespace

std::array<float, GraphicsQualityController::SampleSize> GraphicsQualityController::FpsSamples{};
int GraphicsQualityController::SampleIndex = 0;
float GraphicsQualityController::fps = 0.0f;

GraphicsQualityController::Level GraphicsQualityController::CurrentLevel() {
    const GameState* state = Globals::GameState();
    return state != nullptr ? state->graphicsQualityLevel : Level::HIGHEST;
}

GraphicsQualityController::Level GraphicsQualityController::RequiredLevel(EffectType effectType) {
    switch (effectType) {
        case EffectType::IDLE_SUCKER_PARTICLES:
        case EffectType::ACTIVE_SUCKER_PARTICLES:
            return Level::HIGH;
        case EffectType::MATCH_PARTICLES:
        case EffectType::REQUIRED_BLOCK_PARTICLES:
            return Level::HIGHEST;
        case EffectType::POWERUP_PARTICLES:
            return Level::MEDIUM;
        case EffectType::BLOCK_LIGHT:
            return Level::LOW;
        case EffectType::POWERED_SUCKER_PARTICLES:
        case EffectType::SUCKER_LIGHT:
            return Level::LOWEST;
    }
    return Level::LOWEST;  // any other value is always allowed
}

bool GraphicsQualityController::ShouldUseEffect(EffectType effectType) {
    return static_cast<int32_t>(CurrentLevel()) >= static_cast<int32_t>(RequiredLevel(effectType));
}

void GraphicsQualityController::Start() {
    FpsSamples.fill(NEUTRAL_FPS);
}

void GraphicsQualityController::Reset() {
    FpsSamples.fill(0.0f);
    SampleIndex = 0;
    fps = 0.0f;
}

void GraphicsQualityController::Update() {
    if (engine::Time::TimeScale() == 0.0f) {
        return;
    }
    const float dt = engine::Time::DeltaTime();
    if (!(dt > 0.0f)) {
        return;  // a frame that took no time says nothing about the frame rate
    }
    SampleIndex = std::clamp(SampleIndex, 0, SampleSize - 1);
    FpsSamples[static_cast<size_t>(SampleIndex)] = 1.0f / dt;
    fps = std::accumulate(FpsSamples.begin(), FpsSamples.end(), 0.0f) / SampleSize;
    SampleIndex = (SampleIndex + 1) % SampleSize;

    const int32_t before = static_cast<int32_t>(CurrentLevel());
    int32_t after = before;
    if (fps < BadBelow) {
        FpsSamples.fill(NEUTRAL_FPS);
        after = std::max(static_cast<int32_t>(Level::LOWEST), before - 100);
    } else if (fps > GoodAbove) {
        FpsSamples.fill(NEUTRAL_FPS);
        after = std::min(static_cast<int32_t>(Level::HIGHEST), before + 100);
    }
    GameState* state = Globals::GameState();
    if (after != before && state != nullptr) {
        // Saved with the progress, when it next is.
        state->graphicsQualityLevel = static_cast<Level>(after);
        MyEventSystem::TriggerGraphicsChanged();
    }
}

}  // namespace pigmora
