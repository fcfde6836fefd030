#pragma once
// The switch that sheds effects on slow devices. The effect quality level lives in the saved
// progress; while a level plays, the mean frame rate of the last twenty frames moves it one
// step down below 29 frames per second and one step up above 39, and every effect asks the
// level whether it may show.

#include <array>
#include <cstdint>

#include "game/progress/GameState.h"

namespace pigmora {

class GraphicsQualityController {
  public:
    enum class EffectType : int32_t {
        IDLE_SUCKER_PARTICLES = 0,
        MATCH_PARTICLES = 1,
        POWERUP_PARTICLES = 2,
        ACTIVE_SUCKER_PARTICLES = 3,
        REQUIRED_BLOCK_PARTICLES = 4,
        BLOCK_LIGHT = 5,
        POWERED_SUCKER_PARTICLES = 6,
        SUCKER_LIGHT = 7,
    };
    using Level = GameState::GraphicsQualityLevel;

    static constexpr int SampleSize = 20;
    static constexpr int GoodAbove = 39;
    static constexpr int BadBelow = 29;
    static std::array<float, SampleSize> FpsSamples;
    static int SampleIndex;  // the next slot; kept across levels
    static float fps;        // the last mean

    static bool ShouldUseEffect(EffectType effectType);
    static bool ShouldShowBlockLandingSite() { return false; }
    // At level set-up: every sample is 30.
    static void Start();
    // Every frame of the level while the time scale is not 0.
    static void Update();
    // No samples yet (a new run).
    static void Reset();

    // The saved level (HIGHEST while no progress is loaded).
    static Level CurrentLevel();
    // The level an effect needs.
    static Level RequiredLevel(EffectType effectType);
};

}  // namespace pigmora
