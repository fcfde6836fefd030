#pragma once
// A particle emitter as the play field drives it: single emissions with their own parameters,
// a steady stream from its cone, and the settings the suckers switch between their resting and
// sucking looks. An engine particle system on the same object simulates and draws them.
//
// The stream flows towards the cone's apex (the sucker's nozzle) when the start speed is
// negative: each particle is born out in the cone, as far as it travels in its life, and ends
// at the apex. A start-lifetime multiplier of 0 (the sucking look) gives the particles just
// the life to reach the apex from the stream's resting reach at their speed.
//
// The stream is handed to the particle system as a rule with the look of the moment (a new one
// when the look changes), and the system makes its particles only when they are drawn or read.
// While the look holds, the system makes the stream's frames itself and the emitter's frame is a
// comparison of its own settings: it touches the system only when something changes.

#include <memory>
#include <optional>

#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/Object.h"
#include "engine/scene/Random.h"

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
    void Clear();

    // Settings the suckers change between their resting and sucking looks.
    float startSpeed = -2.0f;
    float startLifetimeMultiplier = 1.0f;
    engine::Color startColor = engine::Color::White();
    engine::Color trailColor = engine::Color::White();
    bool emissionEnabled = true;
    engine::Vector3 shapeRotation{};
    engine::Vector3 shapePosition{};

    // The emitter's own settings (the template's).
    float startLifetime = 1.0f;
    float startSize = 0.25f;
    float rateOverTime = 0.0f;  // particles a second of the stream; 0: no stream
    float coneAngle = 22.0f;    // degrees either side of the direction
    float coneRadius = 0.35f;   // half the width of the stream's mouth
    float gravityModifier = 0.0f;
    bool trails = false;
    engine::LifetimeCurve sizeOverLifetime{1.0f, 0.3f};
    engine::LifetimeCurve alphaOverLifetime{1.0f, 0.0f};
    // How far emitted colours are lifted towards white (light that glows on a dark field).
    float colorBoost = 0.0f;
    std::shared_ptr<const engine::Sprite> sprite;
    bool additive = true;
    int sortingOrder = 2;
    int maxParticles = 600;

    int emitted = 0;  // particles emitted so far
    int Alive() const;
    EmitParams last;

    // For an owner that changes none of the settings for a while (a resting sucker): once the
    // system makes the stream on its own, the emitter is passed by in the frame until Wake. Its
    // settings written meanwhile take effect at Wake.
    void Rest();
    void Wake();

    void Awake() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    // What the stream's particles are made from; a change of any of it is a new rule.
    struct StreamLook {
        float speed = 0.0f;
        float life = 0.0f;
        float rotation = 0.0f;  // degrees, of the shape
        float coneAngle = 0.0f;
        float coneRadius = 0.0f;
        float startSize = 0.0f;
        engine::Vector3 mouth{};
        engine::Color color{};  // lifted
        bool operator==(const StreamLook&) const = default;
    };
    class StreamRule;
    engine::ParticleSystem* System();
    StreamLook CurrentLook() const;
    // The settings the system draws with, as last given to it; given again when one changes.
    struct Pushed {
        bool trails = false;
        engine::Color trailColor{};
        std::shared_ptr<const engine::Sprite> sprite;
        bool additive = false;
        int sortingOrder = 0;
        engine::LifetimeCurve sizeOverLifetime;
        engine::LifetimeCurve alphaOverLifetime;
        int maxParticles = 0;
    };
    bool LooksPushed() const;
    void PushLooks(engine::ParticleSystem& s);
    void TakeBackStream();
    std::optional<Pushed> pushed_;
    bool addedSystem_ = false;  // the system came after this component: it may stream on its own
    bool handedOver_ = false;
    float handedRate_ = 0.0f;
    bool rest_ = false;
    engine::Handle<engine::ParticleSystem> system_;
    float debt_ = 0.0f;
    // The stream's random numbers, drawn in the order its particles are made, by every rule.
    std::shared_ptr<engine::XorShift128> random_ =
        std::make_shared<engine::XorShift128>(0x51D5EEDu);
    std::shared_ptr<StreamRule> rule_;
};

}  // namespace pigmora
