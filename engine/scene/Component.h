#pragma once
// Behaviour attached to a GameObject. The engine calls, in frame order (see Engine.h):
//   Awake      once, when the component is created on an active object (or when its object
//              first becomes active); for objects made by Instantiate, after the whole tree
//              has been built
//   OnEnable   after Awake and whenever the component becomes enabled and active again
//   Start      once, before the first FixedUpdate/Update after it was first enabled
//   FixedUpdate every fixed step (none while the time scale is 0)
//   Update, LateUpdate  every frame
//   OnDisable  when it stops being enabled and active (also before destruction)
//   OnDestroy  when it is destroyed, also when its scene unloads (only if Awake ran)
// and the physics contact callbacks after each physics step. Only callbacks a component
// overrides cost anything per frame.

#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"

namespace engine {

class GameObject;
class Collider2D;
struct Collision2D;

using RoutineId = uint32_t;

class Component : public Object {
  public:
    Component() = default;
    ~Component() override;

    GameObject* Owner() const { return owner_; }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy: the condition for frame calls.
    bool IsActiveAndEnabled() const;

    // Starts a routine on this component; it runs at once to its first wait.
    RoutineId StartCoroutine(Routine routine);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();

    // Lifecycle; public so that the engine can tell which ones a type overrides.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Physics contacts, delivered after each step to the components of both objects.
    virtual void OnCollisionEnter2D(const Collision2D&) {}
    virtual void OnCollisionStay2D(const Collision2D&) {}
    virtual void OnCollisionExit2D(const Collision2D&) {}
    virtual void OnTriggerEnter2D(Collider2D&) {}
    virtual void OnTriggerStay2D(Collider2D&) {}
    virtual void OnTriggerExit2D(Collider2D&) {}

    // Called when code moves, scales or re-parents the object or one of its parents; only
    // for components that asked for it (physics bodies follow their objects this way).
    virtual void OnTransformChanged() {}

    // A component with nothing to do until its object's physics body wakes (a block at rest)
    // can stop its FixedUpdate: the frame loop then skips it without touching it. The body
    // waking, by the world's step or by code that moves, pushes or switches it, or a call to
    // ResumeFixedUpdate, brings the calls back, in the same step when that happens before the
    // component's turn.
    void PauseFixedUpdateUntilWoken();
    void ResumeFixedUpdate();
    // Likewise for Update, for a component whose frame work waits on changes its own code
    // makes: PauseUpdate, called from its Update, stops the calls after this one; ResumeUpdate
    // brings them back (in this frame when its turn has not come yet) and answers how many
    // frames' calls it missed, for a component that counts its frames.
    void PauseUpdate();
    uint32_t ResumeUpdate();

  protected:
    void WantTransformEvents() { wantsTransformEvents_ = true; }

  private:
    friend class GameObject;
    friend class Engine;

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
    bool wantsTransformEvents_ = false;
    bool destroyed_ = false;
    uint8_t callbackMask_ = 0;          // which per-frame callbacks the concrete type overrides
    uint32_t fixedSlot_ = UINT32_MAX;   // index in the engine's FixedUpdate list
    uint32_t updateSlot_ = UINT32_MAX;  // and in its Update list
};

// Per-frame callbacks a concrete component type overrides, found at compile time so that the
// frame loop only visits components that have work to do.
enum ComponentCallback : uint8_t {
    CALLBACK_FIXED_UPDATE = 1,
    CALLBACK_UPDATE = 2,
    CALLBACK_LATE_UPDATE = 4,
};

template <typename T>
constexpr uint8_t CallbackMaskOf() {
    uint8_t mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) {
        mask |= CALLBACK_FIXED_UPDATE;
    }
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) {
        mask |= CALLBACK_UPDATE;
    }
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) {
        mask |= CALLBACK_LATE_UPDATE;
    }
    return mask;
}

}  // namespace engine
