#pragma once
// A particle emitter's settings and emissions, as the play field drives them. The drawing comes
// with the visuals; until then this keeps what was asked so that the gating can be tested.

#include <optional>

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"

namespace pigmora {

// What one emission sets; anything left empty comes from the emitter's own settings.
struct EmitParams {
    std::optional<engine::Vector3> position;
    std::optional<engine::Vector3> velocity;
    std::optional<float> startSize;
    std::optional<float> startLifetime;
    std::optional<engine::Color> startColor;
};

class ParticleEmitter : public engine::Component {
  public:
    void Emit(const EmitParams& params, int count);
    // Removes every live particle.
    void Clear() { alive = 0; }

    // Settings the suckers change between their resting and sucking looks.
    float startSpeed = -2.0f;
    float startLifetimeMultiplier = 1.0f;
    engine::Color startColor = engine::Color::White();
    engine::Color trailColor = engine::Color::White();
    bool emissionEnabled = true;
    engine::Vector3 shapeRotation{};
    engine::Vector3 shapePosition{};

    int emitted = 0;  // particles emitted so far
    int alive = 0;
    EmitParams last;
};

}  // namespace pigmora
