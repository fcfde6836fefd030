#include "game/gameplay/ParticleEmitter.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"

namespace pigmora {
namespace {

engine::Color Lift(engine::Color c, float boost) {
    return {c.r + (1.0f - c.r) * boost, c.g + (1.0f - c.g) * boost, c.b + (1.0f - c.b) * boost,
            c.a};
}

engine::Vector3 Rotate(engine::Vector3 v, float degrees) {
    float r = degrees * engine::DEG_TO_RAD;
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

}  // namespace

void ParticleEmitter::Awake() {
    System();
}

engine::ParticleSystem* ParticleEmitter::System() {
    if (engine::ParticleSystem* s = system_.Get()) {
        return s;
    }
    engine::ParticleSystem* s = Owner()->GetComponent<engine::ParticleSystem>();
    if (s == nullptr) {
        s = &Owner()->AddComponent<engine::ParticleSystem>();
    }
    s->emission.enabled = false;  // the stream is emitted from here
    system_ = s;
    return s;
}

int ParticleEmitter::Alive() const {
    const engine::ParticleSystem* s = system_.Get();
    return s != nullptr ? s->ParticleCount() : 0;
}

void ParticleEmitter::Clear() {
    if (engine::ParticleSystem* s = system_.Get()) {
        s->Clear();
    }
}

void ParticleEmitter::Emit(const EmitParams& params, int count) {
    if (count <= 0) {
        return;
    }
    emitted += count;
    last = params;
    engine::ParticleSystem* s = System();
    s->main.startLifetime = startLifetime;
    s->main.startLifetimeMultiplier = 1.0f;
    s->main.startSize = startSize;
    s->main.startColor = startColor;
    s->main.gravityModifier = gravityModifier;
    s->main.maxParticles = maxParticles;
    s->sizeOverLifetime = sizeOverLifetime;
    s->alphaOverLifetime = alphaOverLifetime;
    s->sprite = sprite;
    s->additive = additive;
    s->sortingOrder = sortingOrder;
    s->trails.enabled = trails;
    s->trails.color = trailColor;
    engine::ParticleEmitParams p;
    // An emission without a position starts at the emitter's mouth.
    p.position = params.position.value_or(shapePosition);
    p.velocity = params.velocity.value_or(Rotate({1, 0, 0}, shapeRotation.z) * startSpeed);
    p.startSize = params.startSize;
    p.startLifetime = params.startLifetime;
    p.startColor = Lift(params.startColor.value_or(startColor), colorBoost);
    s->Emit(p, count);
}

void ParticleEmitter::Stream(int count) {
    engine::ParticleSystem* s = System();
    const float speed = startSpeed;
    float life = startLifetime * startLifetimeMultiplier;
    if (life <= 0.0f && speed != 0.0f) {
        // Sucking: from where the resting stream starts, at the sucking speed.
        life = startLifetime * 2.0f / std::abs(speed);
    }
    if (life <= 0.0f) {
        return;
    }
    const float reach = std::abs(speed) * life;
    // The same for every particle of the call.
    const engine::Vector3 acrossMouth = Rotate({0, 1, 0}, shapeRotation.z);
    const engine::Color color = Lift(startColor, colorBoost);
    for (int i = 0; i < count; ++i) {
        // Across the mouth, and angled with the place across (as a cone's rays are).
        float u = random_.Range(-1.0f, 1.0f);
        engine::Vector3 dir = Rotate({1, 0, 0}, shapeRotation.z + coneAngle * u);
        engine::Vector3 across = acrossMouth * (coneRadius * u);
        engine::ParticleEmitParams p;
        engine::Vector3 mouth = shapePosition + across;
        // Towards the mouth when the speed is negative: born out in the cone.
        p.position = speed < 0.0f ? mouth + dir * reach : mouth;
        p.velocity = dir * speed;
        p.startLifetime = life;
        p.startColor = color;
        p.startSize = startSize * random_.Range(0.6f, 1.0f);
        s->Emit(p, 1);
    }
}

void ParticleEmitter::Update() {
    engine::ParticleSystem* s = System();
    s->trails.enabled = trails;
    s->trails.color = trailColor;
    if (s->sprite != sprite) {
        s->sprite = sprite;  // a shared pointer's copy counts atomically: not every frame
    }
    s->additive = additive;
    s->sortingOrder = sortingOrder;
    s->sizeOverLifetime = sizeOverLifetime;
    s->alphaOverLifetime = alphaOverLifetime;
    s->main.maxParticles = maxParticles;
    if (!emissionEnabled || rateOverTime <= 0.0f) {
        debt_ = 0.0f;
        return;
    }
    // Scaled time: the stream stands still while the game is paused.
    debt_ += rateOverTime * engine::Time::DeltaTime();
    int n = static_cast<int>(debt_);
    debt_ -= static_cast<float>(n);
    if (n > 0) {
        Stream(n);
    }
}

}  // namespace pigmora
