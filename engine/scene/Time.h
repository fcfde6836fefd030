#pragma once
// Frame and fixed-step clocks. During FixedUpdate (and the physics contacts after it)
// DeltaTime() is the fixed step and GameTime() the fixed-step clock, as the physics sees them.

#include <cstdint>

namespace engine {

class Time {
  public:
    static float DeltaTime();          // scaled; the fixed step inside fixed-step work
    static float UnscaledDeltaTime();  // real frame time
    static float GameTime();           // scaled seconds since start ("time")
    static double GameTimeDouble();
    static float UnscaledTime();  // real seconds since start
    static double UnscaledTimeDouble();
    static float FixedDeltaTime();  // 0.02 s
    static float TimeScale();       // the pause switch: 0 stops fixed steps
    static void SetTimeScale(float scale);
    static uint64_t FrameCount();  // frames completed before this one
    static bool InFixedStep();
};

}  // namespace engine
