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
    // The player's choice in the options: AUTO follows the frame rate as above; LOW, MEDIUM
    // and HIGH cap the level (the frame rate may still lower it). Kept in the settings store
    // ("GraphicsQuality": "Auto", "Low", "Medium", "High").
    enum class QualityChoice : int32_t { AUTO = 0, LOW = 1, MEDIUM = 2, HIGH = 3 };
    static constexpr const char* QUALITY_SETTING = "GraphicsQuality";
    static QualityChoice Choice();
    static void SetChoice(QualityChoice choice);
    static const char* ChoiceName(QualityChoice choice);
    // The highest level a choice allows.
    static Level CapOf(QualityChoice choice);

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
    // No samples yet and the player's choice to be read again (a new run).
    static void Reset();

    // The saved level (HIGHEST while no progress is loaded), within the player's cap.
    static Level CurrentLevel();
    // The level an effect needs.
    static Level RequiredLevel(EffectType effectType);
};

}  // namespace pigmora
