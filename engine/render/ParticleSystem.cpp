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

// Past this many kept pieces of work a system plays them at once: memory stays bounded when
// nothing is drawn for a long time.
constexpr size_t MAX_DEFERRED = 4096;

// One step of one particle: the same arithmetic wherever a step is played.
inline void Move(ParticleSystem::Particle& q, float dt, float gravity) {
    q.velocity.y += gravity;
    q.position += q.velocity * dt;
}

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
    if (count <= 0) {
        return;
    }
    if (!params.position || !params.velocity) {
        // Drawn from the shape with the system's own random numbers, which are drawn only for
        // a particle under the cap: the count must be known now.
        CatchUp();
        for (int i = 0; i < count; ++i) {
            EmitOne(params);
        }
        return;
    }
    // Made now from the settings of the moment; it joins, or meets the cap, when the kept work
    // is played.
    float lifetime =
        params.startLifetime.value_or(main.startLifetime * main.startLifetimeMultiplier);
    if (!(lifetime > 0.0f)) {
        return;  // a particle with no life is never seen
    }
    Particle q;
    q.position = *params.position;
    q.velocity = *params.velocity;
    q.startSize = params.startSize.value_or(main.startSize);
    q.lifetime = lifetime;
    q.color = params.startColor.value_or(main.startColor);
    if (main.simulationSpace == SimulationSpace::WORLD && Owner() != nullptr) {
        q.position = Owner()->TransformPoint(q.position);
    }
    Deferred d;
    d.kind = Deferred::PARTICLE;
    d.cap = std::max(0, main.maxParticles);
    d.particle = q;
    for (int i = 0; i < count; ++i) {
        Defer(d);
    }
}

void ParticleSystem::EmitStreamFrame(const std::shared_ptr<Stream>& stream, float rate, float dt,
                                     float debt) {
    if (!stream || !(rate > 0.0f) || !(dt > 0.0f)) {
        return;
    }
    const int cap = std::max(0, main.maxParticles);
    if (main.simulationSpace == SimulationSpace::WORLD && Owner() != nullptr) {
        // A world particle keeps where the system was when it was made: made now.
        Deferred d;
        d.kind = Deferred::PARTICLE;
        d.cap = cap;
        for (int n = StreamCount(debt, rate, dt); n > 0; --n) {
            d.particle = stream->Make();
            d.particle.age = 0.0f;
            d.particle.lifetime = stream->Lifetime();
            d.particle.position = Owner()->TransformPoint(d.particle.position);
            Defer(d);
        }
        return;
    }
    float after = debt;
    StreamCount(after, rate, dt);
    if (!deferred_.empty()) {
        // The frames before, each with its step, owed at their end what this one owes at its
        // start: one run.
        Deferred& last = deferred_.back();
        if (last.kind == Deferred::STREAM && !last.open && last.stream == stream &&
            last.rate == rate && last.emitDt == dt && last.cap == cap && last.debtAfter == debt) {
            ++last.count;
            last.open = true;
            last.lastDebt = debt;
            last.debtAfter = after;
            return;
        }
    }
    Deferred d;
    d.kind = Deferred::STREAM;
    d.open = true;
    d.count = 1;
    d.cap = cap;
    d.stream = stream;
    d.rate = rate;
    d.emitDt = dt;
    d.debt = debt;
    d.lastDebt = debt;
    d.debtAfter = after;
    Defer(d);
}

void ParticleSystem::StreamOnItsOwn(const std::shared_ptr<Stream>& stream, float rate, float debt) {
    ownStream_ = stream;
    ownRate_ = rate;
    ownDebt_ = debt;
}

float ParticleSystem::TakeBackStream() {
    ownStream_.reset();
    return ownDebt_;
}

void ParticleSystem::DeferStep(float dt, float gravity) {
    if (deferred_.empty() || deferred_.back().kind != Deferred::STREAM || !deferred_.back().open) {
        Deferred step;
        step.count = 1;
        step.dt = dt;
        step.gravity = gravity;
        Defer(step);
        return;
    }
    // The step that closes the stream's last frame.
    Deferred& last = deferred_.back();
    if (last.count == 1 || (last.dt == dt && last.gravity == gravity)) {
        last.dt = dt;
        last.gravity = gravity;
        last.open = false;
        if (++deferredSteps_ >= MAX_DEFERRED) {
            PlayDeferred();
        }
        return;
    }
    // The frames before it had steps of another kind: it goes on in a record of its own.
    Deferred frame = last;
    frame.count = 1;
    frame.open = false;
    frame.debt = last.lastDebt;
    frame.dt = dt;
    frame.gravity = gravity;
    --last.count;
    last.open = false;
    last.debtAfter = last.lastDebt;
    Defer(frame);
}

void ParticleSystem::Emit(int count) {
    Emit(ParticleEmitParams{}, count);
}

void ParticleSystem::Clear() {
    DropDeferred();
    particles_.clear();
    emitDebt_ = 0.0f;
}

ParticleSystem::~ParticleSystem() {
    DropDeferred();
}

void ParticleSystem::DropDeferred() {
    // A stream's particles would have drawn their numbers when emitted: they still do, so that
    // the stream goes on with the particles it would have made.
    for (const Deferred& d : deferred_) {
        if (d.kind == Deferred::STREAM) {
            float debt = d.debt;
            int unseen = 0;
            for (uint32_t f = 0; f < d.count; ++f) {
                unseen += StreamCount(debt, d.rate, d.emitDt);
            }
            d.stream->Skip(unseen);
        }
    }
    deferred_.clear();
    deferredSteps_ = 0;
}

void ParticleSystem::Defer(const Deferred& d) {
    deferredSteps_ += StepsOf(d);
    // A step like the one before it only counts up.
    if (d.kind == Deferred::STEPS && !deferred_.empty() &&
        deferred_.back().kind == Deferred::STEPS && deferred_.back().dt == d.dt &&
        deferred_.back().gravity == d.gravity) {
        deferred_.back().count += d.count;
    } else {
        deferred_.push_back(d);
    }
    if (deferred_.size() >= MAX_DEFERRED || deferredSteps_ >= MAX_DEFERRED) {
        PlayDeferred();
    }
}

void ParticleSystem::StepNow(float dt, float gravity) const {
    // In place; the living close up over the dead.
    size_t out = 0;
    Particle* all = particles_.data();
    for (size_t i = 0, n = particles_.size(); i < n; ++i) {
        Particle& q = all[i];
        q.age += dt;
        if (q.age >= q.lifetime) {
            continue;
        }
        Move(q, dt, gravity);
        if (out != i) {
            all[out] = q;
        }
        ++out;
    }
    particles_.resize(out);
}

void ParticleSystem::PlayDeferred() const {
    size_t steps = 0;
    bool sameSteps = true;
    float dt = 0.0f, gravity = 0.0f;
    for (const Deferred& d : deferred_) {
        if (StepsOf(d) == 0) {
            continue;
        }
        if (steps == 0) {
            dt = d.dt;
            gravity = d.gravity;
        } else if (d.dt != dt || d.gravity != gravity) {
            sameSteps = false;
        }
        steps += StepsOf(d);
    }
    if (sameSteps && steps > 1) {
        PlaySameSteps(dt, gravity);
    } else {
        for (const Deferred& d : deferred_) {
            switch (d.kind) {
                case Deferred::STEPS:
                    for (uint32_t k = 0; k < d.count; ++k) {
                        StepNow(d.dt, d.gravity);
                    }
                    break;
                case Deferred::PARTICLE:
                    if (static_cast<int>(particles_.size()) < d.cap) {
                        particles_.push_back(d.particle);
                    }
                    break;
                case Deferred::STREAM:
                    PlayStream(d);
                    break;
            }
        }
    }
    deferred_.clear();
    deferredSteps_ = 0;
}

void ParticleSystem::PlayStream(const Deferred& d) const {
    const float life = d.stream->Lifetime();
    float debt = d.debt;
    for (uint32_t f = 0; f < d.count; ++f) {
        for (int n = StreamCount(debt, d.rate, d.emitDt); n > 0; --n) {
            Particle q = d.stream->Make();
            q.age = 0.0f;
            q.lifetime = life;
            if (static_cast<int>(particles_.size()) < d.cap) {
                particles_.push_back(q);
            }
        }
        if (f + 1 < d.count || !d.open) {
            StepNow(d.dt, d.gravity);
        }
    }
}

void ParticleSystem::PlaySameSteps(float dt, float gravity) const {
    // Scratch kept between calls (main thread only): no allocation once warm.
    struct Survivor {
        Particle q;
        uint32_t steps;  // steps it still takes
    };
    thread_local std::vector<float> ages;        // a particle's age k steps after its birth
    thread_local std::vector<uint32_t> dyingAt;  // particles whose life ends in step k
    thread_local std::vector<Survivor> survivors;
    const size_t total = deferredSteps_;
    ages.assign(total + 1, 0.0f);
    for (size_t k = 1; k <= total; ++k) {
        ages[k] = ages[k - 1] + dt;  // summed as a step sums it
    }
    dyingAt.assign(total + 2, 0);
    survivors.clear();
    // The particles alive before: their ages go on from where they are.
    for (const Particle& q : particles_) {
        float age = q.age;
        uint32_t k = 0;
        bool dies = false;
        while (k < total) {
            age += dt;
            ++k;
            if (age >= q.lifetime) {
                dies = true;
                break;
            }
        }
        if (dies) {
            ++dyingAt[k];
        } else {
            survivors.push_back({q, static_cast<uint32_t>(total)});
            survivors.back().q.age = age;
        }
    }
    size_t alive = particles_.size();
    size_t done = 0;  // steps played so far
    auto step = [&] {
        ++done;
        alive -= dyingAt[done];
    };
    for (const Deferred& d : deferred_) {
        switch (d.kind) {
            case Deferred::STEPS:
                for (uint32_t k = 0; k < d.count; ++k) {
                    step();
                }
                break;
            case Deferred::PARTICLE: {
                if (alive >= static_cast<size_t>(d.cap)) {
                    break;  // the cap, as it stood when the particle was emitted
                }
                ++alive;
                const size_t left = total - done;
                // The first step whose age reaches the lifetime ends it.
                auto end = ages.begin() + static_cast<std::ptrdiff_t>(left) + 1;
                auto at = std::lower_bound(ages.begin() + 1, end, d.particle.lifetime);
                if (at != end) {
                    ++dyingAt[done + static_cast<size_t>(at - ages.begin())];
                } else {
                    survivors.push_back({d.particle, static_cast<uint32_t>(left)});
                    survivors.back().q.age = ages[left];
                }
                break;
            }
            case Deferred::STREAM: {
                // Every particle of the stream lives as long: it dies this many steps after its
                // birth (past the end: total + 1).
                const float life = d.stream->Lifetime();
                const size_t dies = static_cast<size_t>(
                    std::lower_bound(ages.begin() + 1, ages.end(), life) - ages.begin());
                float debt = d.debt;
                int unseen = 0;  // particles never seen since the last one made: their numbers
                for (uint32_t f = 0; f < d.count; ++f) {
                    for (int n = StreamCount(debt, d.rate, d.emitDt); n > 0; --n) {
                        if (alive >= static_cast<size_t>(d.cap)) {
                            ++unseen;
                            continue;
                        }
                        ++alive;
                        const size_t left = total - done;
                        if (dies <= left) {
                            ++dyingAt[done + dies];
                            ++unseen;
                            continue;
                        }
                        d.stream->Skip(unseen);
                        unseen = 0;
                        Particle q = d.stream->Make();
                        q.lifetime = life;
                        q.age = ages[left];
                        survivors.push_back({q, static_cast<uint32_t>(left)});
                    }
                    if (f + 1 < d.count || !d.open) {
                        step();
                    }
                }
                d.stream->Skip(unseen);
                break;
            }
        }
    }
    particles_.clear();
    for (Survivor& s : survivors) {
        for (uint32_t k = 0; k < s.steps; ++k) {
            Move(s.q, dt, gravity);
        }
        particles_.push_back(s.q);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (!(dt > 0.0f)) {
        return;
    }
    CatchUp();
    StepNow(dt, -9.81f * main.gravityModifier * dt);
    if (emission.enabled && emission.rateOverTime > 0.0f) {
        emitDebt_ += emission.rateOverTime * dt;
        int n = static_cast<int>(emitDebt_);
        emitDebt_ -= static_cast<float>(n);
        Emit(n);
    }
}

void ParticleSystem::Update() {
    if (!ownStream_ && particles_.empty() && deferred_.empty() &&
        !(emission.enabled && emission.rateOverTime > 0.0f)) {
        return;  // idle: a step changes nothing
    }
    const float dt = Time::DeltaTime();
    if (!(dt > 0.0f)) {
        return;
    }
    if (ownStream_) {
        const float owed = ownDebt_;
        StreamCount(ownDebt_, ownRate_, dt);
        EmitStreamFrame(ownStream_, ownRate_, dt, owed);
    }
    if (emission.enabled && emission.rateOverTime > 0.0f) {
        Simulate(dt);  // its own emission draws random numbers against the count
        return;
    }
    if (particles_.empty() && deferred_.empty()) {
        return;  // idle: a step changes nothing
    }
    DeferStep(dt, -9.81f * main.gravityModifier * dt);
}

void ParticleSystem::Submit(DrawList& list, const RenderContext& ctx) {
    CatchUp();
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
    auto toWorld = [&](Vector3 p) {
        float x = p.x * scale.x, y = p.y * scale.y;
        return Vector3{origin.x + x * c - y * s, origin.y + x * s + y * c, origin.z + p.z};
    };
    float sizeScale = std::abs(local ? scale.y : 1.0f) * ctx.pixelsPerUnit;
    for (const Particle& q : particles_) {
        float t = std::clamp(q.age / q.lifetime, 0.0f, 1.0f);
        float a = std::clamp(alphaOverLifetime.Evaluate(t), 0.0f, 1.0f) * ctx.alpha;
        float size = std::max(0.0f, q.startSize * sizeOverLifetime.Evaluate(t)) * sizeScale;
        Vector3 wp = toWorld(q.position);
        Vector2 at = ctx.WorldToScreen(wp);
        if (trails.enabled && trails.length > 0.0f) {
            float back = std::min(trails.length, q.age);
            Vector3 tail = toWorld(q.position - q.velocity * back);
            Color head = trails.color.WithAlpha(trails.color.a * a);
            list.AddLine(sortingLayer, sortingOrder, ctx.WorldToScreen(tail), at,
                         size * trails.widthMultiplier, head.WithAlpha(0.0f), head);
        }
        Color col = q.color.WithAlpha(q.color.a * a);
        if (DrawCommand* cmd =
                list.AddSprite(sortingLayer, sortingOrder, spr->GetTexture(), spr->Rect(),
                               {at.x - size * 0.5f, at.y - size * 0.5f, size, size}, col)) {
            cmd->additive = additive;
        }
    }
}

}  // namespace engine
