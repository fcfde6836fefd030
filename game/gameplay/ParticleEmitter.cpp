#include "game/gameplay/ParticleEmitter.h"

#include <cmath>
#include <utility>

#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"

namespace pigmora {
namespace {

// Moves each channel towards 1 by the given share and keeps alpha: 0.4 with a boost of 0.5 becomes
// 0.7.
engine::Color Lift(engine::Color c, float boost) {
    return {c.r + (1.0f - c.r) * boost, c.g + (1.0f - c.g) * boost, c.b + (1.0f - c.b) * boost,
            c.a};
}

// Turns about the z axis, anticlockwise for positive degrees: (1, 0, 0) by 90 becomes (0, 1, 0).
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
    addedSystem_ = s == nullptr;
    if (s == nullptr) {
        s = &Owner()->AddComponent<engine::ParticleSystem>();
    }
    pushed_.reset();  // a new system has none of the settings yet
    handedOver_ = false;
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
    PushLooks(*s);
    engine::ParticleEmitParams p;
    // An emission without a position starts at the emitter's mouth.
    p.position = params.position.value_or(shapePosition);
    p.velocity = params.velocity.value_or(Rotate({1, 0, 0}, shapeRotation.z) * startSpeed);
    p.startSize = params.startSize;
    p.startLifetime = params.startLifetime;
    p.startColor = Lift(params.startColor.value_or(startColor), colorBoost);
    s->Emit(p, count);
}

// A particle of the stream, born across the mouth and angled with its place across (as a
// cone's rays are), flowing towards the mouth when the speed is negative (born out in the cone).
class ParticleEmitter::StreamRule : public engine::ParticleSystem::Stream {
  public:
    StreamRule(const StreamLook& look, std::shared_ptr<engine::XorShift128> random)
        : look(look),
          random_(std::move(random)),
          reach_(std::abs(look.speed) * look.life),
          acrossMouth_(Rotate({0, 1, 0}, look.rotation)) {}
    float Lifetime() const override { return look.life; }
    engine::ParticleSystem::Particle Make() override {
        engine::ParticleSystem::Particle q;
        const float u = random_->Range(-1.0f, 1.0f);
        const engine::Vector3 dir = Rotate({1, 0, 0}, look.rotation + look.coneAngle * u);
        const engine::Vector3 across = acrossMouth_ * (look.coneRadius * u);
        const engine::Vector3 mouth = look.mouth + across;
        q.position = look.speed < 0.0f ? mouth + dir * reach_ : mouth;
        q.velocity = dir * look.speed;
        q.lifetime = look.life;
        q.color = look.color;
        q.startSize = look.startSize * random_->Range(0.6f, 1.0f);
        return q;
    }
    void Skip(int count) override {
        for (int i = 0; i < count; ++i) {
            random_->Next();  // across the mouth
            random_->Next();  // the size
        }
    }
    const StreamLook look;

  private:
    std::shared_ptr<engine::XorShift128> random_;
    const float reach_;
    const engine::Vector3 acrossMouth_;
};

ParticleEmitter::StreamLook ParticleEmitter::CurrentLook() const {
    StreamLook look;
    look.speed = startSpeed;
    look.life = startLifetime * startLifetimeMultiplier;
    if (look.life <= 0.0f && look.speed != 0.0f) {
        // Sucking: from where the resting stream starts, at the sucking speed.
        look.life = startLifetime * 2.0f / std::abs(look.speed);
    }
    look.rotation = shapeRotation.z;
    look.coneAngle = coneAngle;
    look.coneRadius = coneRadius;
    look.startSize = startSize;
    look.mouth = shapePosition;
    look.color = Lift(startColor, colorBoost);
    return look;
}

bool ParticleEmitter::LooksPushed() const {
    return pushed_ && pushed_->trails == trails && pushed_->trailColor == trailColor &&
           pushed_->sprite == sprite && pushed_->additive == additive &&
           pushed_->sortingOrder == sortingOrder && pushed_->sizeOverLifetime == sizeOverLifetime &&
           pushed_->alphaOverLifetime == alphaOverLifetime && pushed_->maxParticles == maxParticles;
}

void ParticleEmitter::PushLooks(engine::ParticleSystem& s) {
    s.trails.enabled = trails;
    s.trails.color = trailColor;
    if (s.sprite != sprite) {
        s.sprite = sprite;  // a shared pointer's copy counts atomically: only when it changes
    }
    s.additive = additive;
    s.sortingOrder = sortingOrder;
    s.sizeOverLifetime = sizeOverLifetime;
    s.alphaOverLifetime = alphaOverLifetime;
    s.main.maxParticles = maxParticles;
    if (!pushed_ || pushed_->sprite != sprite) {
        pushed_.emplace(Pushed{trails, trailColor, sprite, additive, sortingOrder, sizeOverLifetime,
                               alphaOverLifetime, maxParticles});
    } else {
        pushed_->trails = trails;
        pushed_->trailColor = trailColor;
        pushed_->additive = additive;
        pushed_->sortingOrder = sortingOrder;
        pushed_->sizeOverLifetime = sizeOverLifetime;
        pushed_->alphaOverLifetime = alphaOverLifetime;
        pushed_->maxParticles = maxParticles;
    }
}

void ParticleEmitter::TakeBackStream() {
    if (!handedOver_) {
        return;
    }
    handedOver_ = false;
    if (engine::ParticleSystem* s = system_.Get(); s != nullptr && s->StreamsOnItsOwn()) {
        debt_ = s->TakeBackStream();
    }
}

void ParticleEmitter::Rest() {
    rest_ = true;
}

void ParticleEmitter::Wake() {
    rest_ = false;
    ResumeUpdate();
}

void ParticleEmitter::OnEnable() {
    Wake();  // enabled again: its stream starts again in its own frame
}

void ParticleEmitter::OnDisable() {
    TakeBackStream();  // no stream goes on without its emitter
}

void ParticleEmitter::Update() {
    const bool streaming = emissionEnabled && rateOverTime > 0.0f;
    // The system makes the frames of a stream whose look holds.
    if (handedOver_ && streaming && rateOverTime == handedRate_ && LooksPushed() &&
        rule_->look == CurrentLook()) {
        if (rest_) {
            PauseUpdate();
        }
        return;
    }
    if (!streaming && !handedOver_ && LooksPushed()) {
        debt_ = 0.0f;
        return;  // no stream, and the system has the settings
    }
    engine::ParticleSystem* s = System();
    if (!LooksPushed()) {
        PushLooks(*s);
    }
    TakeBackStream();
    if (!streaming) {
        debt_ = 0.0f;
        return;
    }
    // Scaled time: the stream stands still while the game is paused.
    const float dt = engine::Time::DeltaTime();
    const float owed = debt_;
    engine::ParticleSystem::StreamCount(debt_, rateOverTime, dt);
    const StreamLook look = CurrentLook();
    if (!(look.life > 0.0f)) {
        return;  // a particle with no life is never seen
    }
    if (rule_ && rule_->look == look && addedSystem_ && s->IsActiveAndEnabled()) {
        // The look held since the last frame: from this frame on the system makes the frames.
        s->StreamOnItsOwn(rule_, rateOverTime, owed);
        handedOver_ = true;
        handedRate_ = rateOverTime;
        return;
    }
    if (!rule_ || !(rule_->look == look)) {
        rule_ = std::make_shared<StreamRule>(look, random_);
    }
    s->EmitStreamFrame(rule_, rateOverTime, dt, owed);
}

}  // namespace pigmora
