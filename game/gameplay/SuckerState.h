#pragma once
// The states of a sucker: idle (pulling moving blocks in its cone, taking in the first one that
// comes within reach) and holding (a block inside, shot out by the next touch once every finger
// has been lifted). A state asks for a switch through its sucker; the switch happens at the end
// of the sucker's own frame step.

#include <limits>
#include <vector>

#include "engine/scene/Math.h"
#include "engine/scene/Object.h"
#include "game/gameplay/ParticleEmitter.h"

namespace engine {
class GameObject;
}

namespace pigmora {

class CubeScript;
class SuckerRenderer;
class SuckerScript;

class SuckerState {
  public:
    SuckerState(engine::GameObject* parent, engine::Vector3 suckDirection);
    virtual ~SuckerState() = default;

    virtual void Update(float time) = 0;
    virtual void Activate(float deltaTime, const std::vector<engine::GameObject*>& cubes) = 0;
    virtual void InitState() = 0;
    virtual void CleanUpState() = 0;
    virtual bool HasBlock() const = 0;
    // Its frames change nothing until the sucker is pressed, changes state or plays a sound.
    virtual bool Resting() const { return false; }

    SuckerRenderer* GetRenderer();
    // One particle through the sucker's own system, unless the game is (nearly) paused.
    void EmitParticle(const EmitParams& params);

    engine::Vector3 suckDirection{1, 0, 0};
    float suckAngle = 15.0f;
    float suckForce = 1100.0f;
    float particleDistance = 10.0f;
    float blowMultiplier = 2.0f;
    engine::Handle<engine::GameObject> parent;
    engine::Handle<ParticleEmitter> suckerParticleSystem;

  protected:
    SuckerScript* Sucker() const;

  private:
    engine::Handle<SuckerRenderer> suckerRenderer;
    engine::Handle<SuckerScript> sucker;  // on `parent`
};

class IdleSuckerState : public SuckerState {
  public:
    static constexpr float NEVER = std::numeric_limits<float>::lowest();

    IdleSuckerState(engine::GameObject* parent, engine::Vector3 suckDirection);
    ~IdleSuckerState() override;

    void Update(float time) override;
    void Activate(float deltaTime, const std::vector<engine::GameObject*>& cubes) override;
    void InitState() override;
    void CleanUpState() override;
    bool HasBlock() const override { return false; }
    // Its last frame found it not pulling: the resting look set, the sound stopped.
    bool Resting() const override { return rested; }
    void UpdateParticlesForGraphicsQuality();

    float soundEffectSpacingTime = 6.0f;
    float lastSoundEffectTime = NEVER;
    bool isSucking = false;
    bool noSound = false;

  private:
    bool subscribed = false;
    bool rested = false;
};

class HoldingBlockSuckerState : public SuckerState {
  public:
    HoldingBlockSuckerState(engine::GameObject* parent, engine::Vector3 suckDirection,
                            engine::GameObject* block);

    void Update(float time) override;
    void Activate(float deltaTime, const std::vector<engine::GameObject*>& cubes) override;
    void InitState() override;
    void CleanUpState() override;
    bool HasBlock() const override;

    engine::Handle<engine::GameObject> heldBlock;  // none once shot
    engine::Handle<CubeScript> cubeScript;
    bool canThrow = false;
};

}  // namespace pigmora
