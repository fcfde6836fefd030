#pragma once
// The switch that sheds effects on slow devices. The adaptive levels come with the visuals;
// until then every effect is allowed.

#include <cstdint>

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

    static bool ShouldUseEffect(EffectType effectType);
    static bool ShouldShowBlockLandingSite() { return false; }
    // At level set-up and every frame of play (not while paused).
    static void Start();
    static void Update();
};

}  // namespace pigmora
