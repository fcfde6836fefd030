/*
 * Reads the clocks stored on the Engine singleton; SetTimeScale is the one function here that
 * writes. Inside a fixed step the scaled delta and game time switch to their fixed-step values,
 * while the unscaled clocks don't.
 */
#include "engine/scene/Time.h"

#include "engine/scene/Engine.h"

namespace engine {

float Time::DeltaTime() {
    Engine& e = Engine::Get();
    return e.inFixedStep ? Engine::FIXED_DELTA_TIME : e.deltaTime;
}
float Time::UnscaledDeltaTime() {
    return Engine::Get().unscaledDeltaTime;
}
float Time::GameTime() {
    // Floats near 131072 seconds are about 0.016 apart, so long runs need the double version for
    // fine timing.
    return static_cast<float>(GameTimeDouble());
}
double Time::GameTimeDouble() {
    Engine& e = Engine::Get();
    return e.inFixedStep ? e.fixedTime : e.gameTime;
}
float Time::UnscaledTime() {
    return static_cast<float>(Engine::Get().unscaledTime);
}
double Time::UnscaledTimeDouble() {
    return Engine::Get().unscaledTime;
}
float Time::FixedDeltaTime() {
    return Engine::FIXED_DELTA_TIME;
}
float Time::TimeScale() {
    return Engine::Get().timeScale;
}
void Time::SetTimeScale(float scale) {
    // Negative scales become 0, so a scale of -1 pauses instead of running time backwards.
    Engine::Get().timeScale = scale < 0.0f ? 0.0f : scale;
}
uint64_t Time::FrameCount() {
    return Engine::Get().frameCount;
}
bool Time::InFixedStep() {
    return Engine::Get().inFixedStep;
}

}  // namespace engine
