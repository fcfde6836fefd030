/*
 * Runs a sucker as a state machine: input and frame updates go to the current state, and a
 * requested change waits in pendingState until Update swaps it in. Init must run first, as without
 * a state Update does nothing. Update pauses itself once the sucker rests, so the entry points
 * that give it new work call Wake.
 */
#include "game/gameplay/SuckerScript.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "game/gameplay/ParticleEmitter.h"
#include "game/gameplay/SoundSource.h"
#include "game/gameplay/SuckerState.h"

namespace pigmora {

SuckerScript::SuckerScript() = default;
SuckerScript::~SuckerScript() = default;

void SuckerScript::Init(engine::Vector3 position, engine::Vector3 suckDirection,
                        engine::GameObject* bucket) {
    if (!source) {
        source = Owner()->GetComponent<SoundSource>();
    }
    Owner()->SetParent(bucket);
    Owner()->SetLocalPosition({position.x - 0.3f, position.y - 0.175f, position.z});
    state = std::make_unique<IdleSuckerState>(Owner(), suckDirection);
    state->InitState();
}

void SuckerScript::Activate(float deltaTime, const std::vector<engine::GameObject*>& cubes) {
    Wake();  // in this frame still when its turn has not come
    if (state) {
        state->Activate(deltaTime, cubes);
    }
}

// Only stores the request, so a state may ask for its own replacement while its code is still
// running. A second request before the swap replaces the first.
void SuckerScript::TransitionToState(std::unique_ptr<SuckerState> next) {
    Wake();
    pendingState = std::move(next);
}

bool SuckerScript::IsHoldingBlock() const {
    return state && state->HasBlock();
}

const char* SuckerScript::StateName() const {
    // Any other state, or none at all, reads as idle.
    return dynamic_cast<const HoldingBlockSuckerState*>(state.get()) != nullptr ? "holding"
                                                                                : "idle";
}

void SuckerScript::PlaySound(SoundEffect effect) {
    SoundSource* s = source.Get();
    if (s == nullptr) {
        return;
    }
    // Also keeps Update from pausing until StopSound clears it.
    soundMayPlay = true;
    Wake();  // its frame stops the sound again
    switch (effect) {
        case SoundEffect::SUCK:
            s->PlayOneShot(suckingSound);
            break;
        case SoundEffect::BLOW:
            s->PlayOneShot(blowingSound);
            break;
        case SoundEffect::STUCK:
            s->PlayOneShot(stuckSound);
            break;
    }
}

void SuckerScript::StopSound() {
    if (!soundMayPlay) {
        return;
    }
    if (SoundSource* s = source.Get()) {
        s->Stop();
        soundMayPlay = false;
    }
}

void SuckerScript::Update() {
    if (!state) {
        return;
    }
    state->Update(engine::Time::GameTime());
    if (pendingState) {
        state->CleanUpState();
        // The old state cleans up before it is destroyed. The move empties pendingState before
        // InitState runs, so a transition requested there survives and is taken on the next
        // Update.
        state = std::move(pendingState);
        state->InitState();
    }
    // Checked after the swap, so the new state decides; a waiting transition keeps updates
    // running.
    if (!pendingState && state && state->Resting() && !soundMayPlay) {
        PauseUpdate();
        if (ParticleEmitter* e = Owner()->GetComponent<ParticleEmitter>()) {
            e->Rest();
        }
    }
}

void SuckerScript::Wake() {
    ResumeUpdate();
    if (ParticleEmitter* e = Owner()->GetComponent<ParticleEmitter>()) {
        e->Wake();
    }
}

void SuckerScript::OnEnable() {
    Wake();
}

void SuckerScript::OnDestroy() {
    pendingState.reset();
    state.reset();
}

}  // namespace pigmora
