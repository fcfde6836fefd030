/*
 * Pulls loose blocks towards a sucker, captures one and later shoots it out, with the two halves
 * of that cycle split over an idle and a holding state. Activate does the work of a press and
 * Update does the per-frame upkeep, so the pair share flags such as isSucking and canThrow. A
 * capture hands the block to a new holding state; a release after the shot, or a block found
 * cleared on entry, leads back to idle. InitState and CleanUpState bracket a state's life and pass
 * the particle emission setting between the two.
 */
#include "game/gameplay/SuckerState.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Random.h"
#include "engine/scene/Time.h"
#include "game/core/Constants.h"
#include "game/core/MyEventSystem.h"
#include "game/gameplay/CubeScript.h"
#include "game/gameplay/GameControlScript.h"
#include "game/gameplay/GraphicsQualityController.h"
#include "game/gameplay/PlayerPointer.h"
#include "game/gameplay/SuckerRenderer.h"
#include "game/gameplay/SuckerScript.h"

namespace pigmora {
namespace {

using Effect = GraphicsQualityController::EffectType;

bool Allowed(Effect e) {
    return GraphicsQualityController::ShouldUseEffect(e);
}

engine::Color WhiteAlpha(int alpha) {
    return engine::Color::FromBytes(255, 255, 255, static_cast<uint8_t>(alpha));
}

}  // namespace

// The emitter and the sucker are looked up once here, the renderer later on demand. With a null
// parent the handles stay empty, which is why their users test them before use.
SuckerState::SuckerState(engine::GameObject* parent_, engine::Vector3 suckDirection_)
    : suckDirection(suckDirection_), parent(parent_) {
    if (parent_ != nullptr) {
        suckerParticleSystem = parent_->GetComponent<ParticleEmitter>();
        sucker = parent_->GetComponent<SuckerScript>();
    }
}

SuckerScript* SuckerState::Sucker() const {
    return sucker.Get();
}

SuckerRenderer* SuckerState::GetRenderer() {
    if (!suckerRenderer) {
        if (engine::GameObject* p = parent.Get()) {
            suckerRenderer = p->GetComponentInChildren<SuckerRenderer>(true);
        }
    }
    return suckerRenderer.Get();
}

void SuckerState::EmitParticle(const EmitParams& params) {
    // At a time scale of 0.1 or below nothing is emitted, so slow motion at 0.1 counts as paused
    // while 0.2 does not.
    if (engine::Time::TimeScale() > 0.1f) {
        if (ParticleEmitter* ps = suckerParticleSystem.Get()) {
            ps->Emit(params, 1);
        }
    }
}

// ---- idle ----

IdleSuckerState::IdleSuckerState(engine::GameObject* parent_, engine::Vector3 suckDirection_)
    : SuckerState(parent_, suckDirection_) {
    // Happens at construction, so the empty look is set when the switch is requested, ahead of
    // InitState.
    if (SuckerRenderer* r = GetRenderer()) {
        r->SetToEmptyVisuals();
    }
}

IdleSuckerState::~IdleSuckerState() {
    // A sucker that goes with its scene while idle must not leave its handler on the bus.
    if (subscribed) {
        MyEventSystem::OnGraphicsChanged.Unsubscribe(
            GraphicsChanged::Of<&IdleSuckerState::UpdateParticlesForGraphicsQuality>(this));
    }
}

void IdleSuckerState::InitState() {
    noSound = false;
    // With NEVER as the last time, the spacing test in Update passes at once and the first pull is
    // heard without a wait.
    lastSoundEffectTime = NEVER;
    if (ParticleEmitter* ps = suckerParticleSystem.Get()) {
        // A sucker facing +x keeps the emitter's shape as it is; other directions share this one
        // fixed turn and offset.
        if (!(suckDirection == engine::Vector3{1, 0, 0})) {
            ps->shapeRotation = {0, 0, 167.5f};
            ps->shapePosition = {-0.5f, 0, 0};
        }
    }
    // The flag keeps a repeated InitState from registering the handler twice, and tells
    // CleanUpState and the destructor whether there is one to remove.
    if (!subscribed) {
        MyEventSystem::OnGraphicsChanged.Subscribe(
            GraphicsChanged::Of<&IdleSuckerState::UpdateParticlesForGraphicsQuality>(this));
        subscribed = true;
    }
}

// Handles one frame of pulling. isSucking lasts until the next Update clears it, so the pull has
// to be renewed by a call per frame.
void IdleSuckerState::Activate(float deltaTime, const std::vector<engine::GameObject*>& cubes) {
    isSucking = true;
    if (ParticleEmitter* ps = suckerParticleSystem.Get()) {
        ps->startSpeed = -6.0f;
        ps->startLifetimeMultiplier = 0.0f;
        ps->startColor = WhiteAlpha(255);
        ps->trailColor = WhiteAlpha(125);
    }
    engine::GameObject* self = parent.Get();
    if (self == nullptr) {
        return;
    }
    const engine::Vector3 here = self->Position();
    for (engine::GameObject* object : cubes) {
        CubeScript* cube = object != nullptr ? object->GetComponent<CubeScript>() : nullptr;
        // Resting, cleared and held blocks are never pulled.
        if (cube == nullptr || cube->IsStopped() || !cube->IsActive() || cube->IsHeld()) {
            continue;
        }
        engine::Vector3 d = object->Position() - here;
        // Distance is tested before the angle, so a block this close is captured from the side or
        // behind too. An offset of (0.9, 0.7) has length 1.14 and is taken in; (1, 0.7) has 1.22
        // and is not.
        if (d.Magnitude() < 1.2f) {
            // Keeps this state's next Update from touching the sound, which could otherwise cut
            // off or cover STUCK.
            noSound = true;
            SuckerScript* sucker = Sucker();
            if (sucker != nullptr) {
                sucker->StopSound();
            }
            auto holding = std::make_unique<HoldingBlockSuckerState>(self, suckDirection, object);
            if (sucker != nullptr) {
                sucker->PlaySound(SuckerScript::SoundEffect::STUCK);
                sucker->TransitionToState(std::move(holding));
            }
            // One capture per call: going on could request a second holding state for another
            // block.
            break;
        }
        // suckAngle is measured from the axis, so 15 gives a cone 30 degrees wide. Facing +x, an
        // offset of (4, 1) lies at about 14 degrees and is pulled, while (4, 1.2) at about 16.7 is
        // not. The push is scaled by the frame time: 1100 over 0.02 s gives 22.
        if (engine::Vector3::Angle(suckDirection, d) < suckAngle) {
            // Along the sucker's axis, not towards its centre.
            cube->ThrowCube((-suckDirection * suckForce * deltaTime).XY());
        }
    }
}

void IdleSuckerState::Update(float time) {
    rested = !isSucking;
    SuckerScript* sucker = Sucker();
    if (!noSound && sucker != nullptr) {
        if (!isSucking) {
            sucker->StopSound();
            // Forgetting the last time lets a new pull sound immediately instead of waiting out
            // the spacing. During one long pull the sound repeats after more than 6 s: started at
            // 10, it plays again once time passes 16.
            lastSoundEffectTime = NEVER;
        } else if (time > lastSoundEffectTime + soundEffectSpacingTime) {
            lastSoundEffectTime = time;
            sucker->PlaySound(SuckerScript::SoundEffect::SUCK);
        }
    }
    if (!isSucking) {
        if (ParticleEmitter* ps = suckerParticleSystem.Get()) {
            ps->startLifetimeMultiplier = 1.0f;
            ps->startSpeed = -2.0f;
            ps->startColor = WhiteAlpha(170);
            ps->trailColor = WhiteAlpha(90);
        }
    }
    // Cleared last, because the sound, the particle look and rested above all depend on whether
    // this frame pulled.
    isSucking = false;
}

void IdleSuckerState::CleanUpState() {
    if (ParticleEmitter* ps = suckerParticleSystem.Get()) {
        ps->Clear();
    }
    if (subscribed) {
        MyEventSystem::OnGraphicsChanged.Unsubscribe(
            GraphicsChanged::Of<&IdleSuckerState::UpdateParticlesForGraphicsQuality>(this));
        subscribed = false;
    }
}

void IdleSuckerState::UpdateParticlesForGraphicsQuality() {
    if (ParticleEmitter* ps = suckerParticleSystem.Get()) {
        ps->emissionEnabled = Allowed(Effect::IDLE_SUCKER_PARTICLES);
        ps->Wake();  // a resting sucker's stream sees it
    }
}

// ---- holding ----

HoldingBlockSuckerState::HoldingBlockSuckerState(engine::GameObject* parent_,
                                                 engine::Vector3 suckDirection_,
                                                 engine::GameObject* block)
    : SuckerState(parent_, suckDirection_), heldBlock(block) {
    if (block != nullptr) {
        cubeScript = block->GetComponent<CubeScript>();
    }
}

// Turns false as soon as the block is shot, although this state stays on until the press ends.
bool HoldingBlockSuckerState::HasBlock() const {
    return heldBlock.Get() != nullptr;
}

void HoldingBlockSuckerState::InitState() {
    if (ParticleEmitter* ps = suckerParticleSystem.Get()) {
        // Stops the steady stream; the powered sparks and the shot burst are emitted one by one
        // through EmitParticle.
        ps->emissionEnabled = false;
    }
    CubeScript* cube = cubeScript.Get();
    // The switch comes later than the capture, so the block is checked again before it is marked
    // as held and announced.
    if (heldBlock.Get() != nullptr && cube != nullptr && cube->IsActive()) {
        cube->SetHeld();
        if (SuckerRenderer* r = GetRenderer()) {
            r->HoldingBlockColor(cube->ColorType(), cube->IsPowered());
        }
        MyEventSystem::TriggerSuckerFull(parent.Get());
        return;
    }
    // Cleared between its capture and now: back to idle.
    heldBlock.Reset();
    if (SuckerScript* sucker = Sucker()) {
        sucker->TransitionToState(std::make_unique<IdleSuckerState>(parent.Get(), suckDirection));
    }
}

void HoldingBlockSuckerState::Update(float) {
    // Input is not read while paused, so a release during the pause does not arm the shot.
    if (engine::Time::TimeScale() == 0.0f) {
        return;
    }
    CubeScript* cube = cubeScript.Get();
    if (heldBlock.Get() != nullptr && cube != nullptr && cube->IsPowered() &&
        Allowed(Effect::POWERED_SUCKER_PARTICLES)) {
        EmitParams p;
        float px = engine::Random::Range(-0.5f, 0.5f);
        float py = engine::Random::Range(-0.5f, 0.5f);
        float pz = engine::Random::Range(-0.5f, 0.5f);
        float vx = engine::Random::Range(-1.5f, 1.5f);
        float vy = engine::Random::Range(-1.5f, 1.5f);
        float vz = engine::Random::Range(-1.5f, 1.5f);
        p.position = engine::Vector3{px, py, pz};
        p.velocity = engine::Vector3{vx, vy, vz};
        p.startSize = 0.5f;
        p.startLifetime = 0.75f;
        p.startColor = Constants::ColorOf(cube->ColorType());
        EmitParticle(p);
    }
    // The screen counts as pressed while the mouse button is held or any touch is on it,
    // anywhere.
    bool pressed = PlayerPointer::ThisFrame().pressed;
    // The press that drew the block in is usually still down here. Without waiting for a release,
    // that same press would shoot the block straight out again.
    if (!pressed) {
        canThrow = true;
    }
    // After a shot, idle waits for the release; otherwise the press that fired would start pulling
    // the block back.
    if (!pressed && heldBlock.Get() == nullptr) {
        if (SuckerScript* sucker = Sucker()) {
            sucker->PlaySound(SuckerScript::SoundEffect::BLOW);
            sucker->TransitionToState(
                std::make_unique<IdleSuckerState>(parent.Get(), suckDirection));
        }
    }
}

void HoldingBlockSuckerState::Activate(float, const std::vector<engine::GameObject*>&) {
    engine::GameObject* block = heldBlock.Get();
    CubeScript* cube = cubeScript.Get();
    engine::GameObject* self = parent.Get();
    // An empty heldBlock also ends the call, so holding the press down after a shot does not fire
    // again.
    if (block == nullptr || cube == nullptr || self == nullptr || !canThrow) {
        return;
    }
    block->SetActive(true);
    // With a direction of length 1 the block starts 1 unit away, inside the idle state's 1.2
    // capture distance. A sucker at (2, 3) facing +x releases it at (3, 3).
    block->SetPosition(self->Position() + suckDirection);
    // A single push, so it is not scaled by frame time: 1100 * 2 = 2200 along the direction.
    cube->ThrowCube((suckDirection * suckForce * blowMultiplier).XY());
    cube->SetShot();
    if (Allowed(Effect::ACTIVE_SUCKER_PARTICLES)) {
        engine::Color color = Constants::ColorOf(cube->ColorType());
        for (int i = 0; i < 30; ++i) {
            // r scales both parts of the vector and drops out when it is normalised, leaving the
            // angle a to set the spread. Facing +x with r = 4 and a = 15 degrees, (4, 1.07)
            // becomes about (0.97, 0.26).
            float r = engine::Random::Range(1.0f, particleDistance);
            float a = engine::Random::Range(-15.0f, 15.0f) * engine::DEG_TO_RAD;
            auto v = static_cast<float>(engine::Random::Range(20, 40));
            engine::Vector3 dir =
                (suckDirection * r + engine::Vector3{0, r * std::tan(a), 0}).Normalized();
            EmitParams p;
            p.velocity = dir * v;
            p.startSize = 0.2f;
            p.startLifetime = 0.1f;
            p.startColor = color;
            EmitParticle(p);
        }
    }
    if (SuckerRenderer* r = GetRenderer()) {
        r->SetToEmptyVisuals();
    }
    // Marks the shot as done: Update now waits for the release to go idle, and stops emitting
    // powered sparks.
    heldBlock.Reset();
}

void HoldingBlockSuckerState::CleanUpState() {
    if (ParticleEmitter* ps = suckerParticleSystem.Get()) {
        // Undoes the switch-off from InitState. The idle state's own InitState leaves emission
        // alone, so without this its stream would stay off until a graphics change.
        ps->emissionEnabled = Allowed(Effect::IDLE_SUCKER_PARTICLES);
    }
}

}  // namespace pigmora
