#pragma once
// A sucker: the player's tool on the wall of the field. Touches are routed to it by the level
// play controller; its behaviour lives in its current state. A resting sucker (idle, not pulling,
// silent) is passed by in the frame until it is pressed, changes state or plays a sound: the
// suckers of a settled field cost nothing per frame.

#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/Object.h"
#include "game/assets/SoundClip.h"

namespace engine {
class GameObject;
}

namespace pigmora {

class GameControlScript;
class SoundSource;
class SuckerState;

class SuckerScript : public engine::Component {
  public:
    enum class SoundEffect { SUCK = 0, BLOW = 1, STUCK = 2 };

    SuckerScript();
    ~SuckerScript() override;

    // Placed by the layout: parented to the bucket at (x - 0.3, y - 0.175, z), idle at once.
    void Init(engine::Vector3 position, engine::Vector3 suckDirection, engine::GameObject* bucket);
    void Activate(float deltaTime, const std::vector<engine::GameObject*>& cubes);
    void TransitionToState(std::unique_ptr<SuckerState> state);
    bool IsHoldingBlock() const;
    void PlaySound(SoundEffect effect);
    void StopSound();

    const SuckerState* State() const { return state.get(); }
    SuckerState* State() { return state.get(); }
    // "idle" or "holding", for the field dump.
    const char* StateName() const;

    void Update() override;
    void OnEnable() override;
    void OnDestroy() override;
    // A resting sucker and its stream are back in the frame.
    void Wake();

    std::unique_ptr<SuckerState> state;
    std::unique_ptr<SuckerState> pendingState;
    SoundClip suckingSound{"suckingSound"};
    SoundClip blowingSound{"blowingSound"};
    SoundClip stuckSound{"stuckSound"};
    engine::Handle<GameControlScript> myControler;
    engine::Handle<SoundSource> source;

  private:
    // Set when this sucker plays a sound, cleared when it stops them: an idle sucker stops its
    // sound every frame, and one that played nothing since has nothing to stop.
    bool soundMayPlay = false;
};

}  // namespace pigmora
