/*
 * Simulates particles on the CPU and turns them into draw commands. Both Emit forms go through
 * EmitOne, which fills a particle from the caller's values or the emitter's settings and appends
 * it to the shared array. Simulate ages and moves that array in place, then emits what the rate
 * owes, and Submit adds a sprite and an optional trail line per particle. Local particles are
 * stored relative to the object and transformed when drawn; world particles are transformed once,
 * at emission.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"

namespace engine {
namespace {
// Each system has its own random stream, so particles never disturb the game's shared one;
// systems made in the same order get the same streams, which keeps headless runs repeatable.
uint32_t g_systemsMade = 0;

Vector3 Rotate(Vector3 v, float degrees) {
    float r = degrees * DEG_TO_RAD;
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
}  // namespace

// Counting starts at one, so the first seed is not zero. The multiplier is odd, so the 32-bit
// products differ until the counter wraps.
ParticleSystem::ParticleSystem() : random_(0x9E3779B9u * (++g_systemsMade)) {}

std::shared_ptr<const Sprite> ParticleSystem::DefaultSprite() {
    static std::shared_ptr<const Sprite> dot = Sprite::FromTexture(Texture::SoftDot(64), 64.0f);
    return dot;
}

void ParticleSystem::EmitOne(const ParticleEmitParams& p) {
    // A negative cap counts as zero and lets nothing through.
    if (static_cast<int>(particles_.size()) >= std::max(0, main.maxParticles)) {
        return;
    }
    // The multiplier applies only to the emitter's own lifetime; one passed by the caller is used
    // as given.
    float lifetime = p.startLifetime.value_or(main.startLifetime * main.startLifetimeMultiplier);
    // Written as a negation so that NaN is rejected too. Submit divides by the lifetime and relies
    // on this.
    if (!(lifetime > 0.0f)) {
        return;  // a particle with no life is never seen
    }
    Particle q;
    Vector3 pos = shape.position, dir{1, 0, 0};
    // When the caller gives both values the shape is not consulted and no random numbers are
    // drawn.
    if (!p.position || !p.velocity) {
        if (shape.shape == EmitterShape::CONE) {
            // With angle 25 and rotation.z 90, directions fall between 65 and 115 degrees, around
            // straight up.
            float a = random_.Range(-shape.angle, shape.angle);
            dir = Rotate({1, 0, 0}, shape.rotation.z + a);
            // The base line is perpendicular to the shape's direction and reaches `radius` to
            // either side of its position.
            Vector3 across = Rotate({0, 1, 0}, shape.rotation.z);
            pos = shape.position + across * random_.Range(-shape.radius, shape.radius);
        } else {
            float a = random_.Range(0.0f, 360.0f);
            dir = Rotate({1, 0, 0}, a);
            // The square root spreads particles evenly by area: a random 0.25 lands at half the
            // radius, which encloses a quarter of the circle.
            pos = shape.position + dir * (shape.radius * std::sqrt(random_.Value()));
        }
    }
    q.position = p.position.value_or(pos);
    q.velocity = p.velocity.value_or(dir * main.startSpeed);
    q.startSize = p.startSize.value_or(main.startSize);
    q.lifetime = lifetime;
    q.color = p.startColor.value_or(main.startColor);
    if (main.simulationSpace == SimulationSpace::WORLD && Owner() != nullptr) {
        // Emission positions are relative to the system; world particles keep where that was.
        q.position = Owner()->TransformPoint(q.position);
    }
    particles_.push_back(q);
}

void ParticleSystem::Emit(const ParticleEmitParams& params, int count) {
    for (int i = 0; i < count; ++i) {
        EmitOne(params);
    }
}

void ParticleSystem::Emit(int count) {
    Emit(ParticleEmitParams{}, count);
}

void ParticleSystem::Clear() {
    particles_.clear();
    // The fraction owed goes too, so emission restarts from nothing.
    emitDebt_ = 0.0f;
}

void ParticleSystem::Simulate(float dt) {
    // Zero, negative and NaN steps change nothing and emit nothing.
    if (!(dt > 0.0f)) {
        return;
    }
    float gravity = -9.81f * main.gravityModifier * dt;
    // In place; the living close up over the dead.
    size_t out = 0;
    Particle* all = particles_.data();
    for (size_t i = 0, n = particles_.size(); i < n; ++i) {
        Particle& q = all[i];
        q.age += dt;
        if (q.age >= q.lifetime) {
            continue;
        }
        q.velocity.y += gravity;
        q.position += q.velocity * dt;
        // `out` never passes `i`, so no unread particle is overwritten, and the survivors keep
        // their order.
        if (out != i) {
            all[out] = q;
        }
        ++out;
    }
    particles_.resize(out);
    if (emission.enabled && emission.rateOverTime > 0.0f) {
        // The fraction carries over between frames: at rate 10 and dt 0.016 the debt grows by
        // 0.16, and the seventh frame reaches 1.12, emits one and keeps 0.12. Particles dropped at
        // the cap are still paid for, so no burst follows.
        emitDebt_ += emission.rateOverTime * dt;
        int n = static_cast<int>(emitDebt_);
        emitDebt_ -= static_cast<float>(n);
        Emit(n);
    }
}

void ParticleSystem::Update() {
    Simulate(Time::DeltaTime());
}

void ParticleSystem::Submit(DrawList& list, const RenderContext& ctx) {
    if (particles_.empty()) {
        return;
    }
    const std::shared_ptr<const Sprite>& spr = sprite ? sprite : DefaultSprite();
    GameObject* o = Owner();
    bool local = main.simulationSpace == SimulationSpace::LOCAL;
    Vector3 origin = local ? o->Position() : Vector3{};
    float rot = local ? o->Rotation() : 0.0f;
    Vector3 scale = local ? o->LossyScale() : Vector3{1, 1, 1};
    float c = std::cos(rot * DEG_TO_RAD), s = std::sin(rot * DEG_TO_RAD);
    // Scales, then rotates, then translates, matching the stored local positions; in world space
    // the identity values leave the point unchanged.
    auto toWorld = [&](Vector3 p) {
        float x = p.x * scale.x, y = p.y * scale.y;
        return Vector3{origin.x + x * c - y * s, origin.y + x * s + y * c, origin.z + p.z};
    };
    // The absolute value keeps sizes positive when the object is mirrored by a negative scale.
    float sizeScale = std::abs(local ? scale.y : 1.0f) * ctx.pixelsPerUnit;
    for (const Particle& q : particles_) {
        float t = std::clamp(q.age / q.lifetime, 0.0f, 1.0f);
        float a = std::clamp(alphaOverLifetime.Evaluate(t), 0.0f, 1.0f) * ctx.alpha;
        float size = std::max(0.0f, q.startSize * sizeOverLifetime.Evaluate(t)) * sizeScale;
        Vector3 wp = toWorld(q.position);
        Vector2 at = ctx.WorldToScreen(wp);
        if (trails.enabled && trails.length > 0.0f) {
            // Limited by age so the streak does not reach back before the emission: at age 0.03 a
            // length of 0.1 covers 0.03 seconds.
            float back = std::min(trails.length, q.age);
            Vector3 tail = toWorld(q.position - q.velocity * back);
            Color head = trails.color.WithAlpha(trails.color.a * a);
            // Added before the sprite, so with equal layer and order the streak lies beneath it;
            // it fades to transparent at the tail.
            list.AddLine(sortingLayer, sortingOrder, ctx.WorldToScreen(tail), at,
                         size * trails.widthMultiplier, head.WithAlpha(0.0f), head);
        }
        Color col = q.color.WithAlpha(q.color.a * a);
        // Null means the list dropped the sprite, so there is no command to mark.
        if (DrawCommand* cmd =
                list.AddSprite(sortingLayer, sortingOrder, spr->GetTexture(), spr->Rect(),
                               {at.x - size * 0.5f, at.y - size * 0.5f, size, size}, col)) {
            cmd->additive = additive;
        }
    }
}

}  // namespace engine
