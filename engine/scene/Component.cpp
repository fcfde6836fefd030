/*
 * Forwards a component's pause, enable and coroutine requests to the engine, which holds the lists
 * and routines itself. The slot numbers are the link to those lists, and UINT32_MAX means the
 * component is in none.
 */
#include "engine/scene/Component.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

namespace engine {

Component::~Component() = default;

// A component out of the lists (destroyed, or its engine going) has nothing to pause; the
// engine keeps the pauses beside its lists.
void Component::PauseFixedUpdateUntilWoken() {
    if (fixedSlot_ != UINT32_MAX && owner_ != nullptr && Engine::Exists()) {
        owner_->pausedFixedUpdates_ = true;
        Engine::Get().SetFixedPaused(fixedSlot_, true);
    }
}

void Component::ResumeFixedUpdate() {
    if (fixedSlot_ != UINT32_MAX && Engine::Exists()) {
        Engine::Get().SetFixedPaused(fixedSlot_, false);
    }
}

void Component::PauseUpdate() {
    if (updateSlot_ != UINT32_MAX && Engine::Exists()) {
        Engine::Get().PauseUpdate(updateSlot_);
    }
}

uint32_t Component::ResumeUpdate() {
    // Answers 0 missed frames when the component is in no Update list or the engine is gone.
    return updateSlot_ != UINT32_MAX && Engine::Exists() ? Engine::Get().ResumeUpdate(updateSlot_)
                                                         : 0;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    // On an inactive object only the flag changes. The flag is set before the engine is told, so
    // IsActiveAndEnabled already gives the new answer during that call.
    if (owner_ != nullptr && owner_->ActiveInHierarchy() && !destroyed_) {
        Engine::Get().OnComponentEnabledChanged(this);
    }
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ != nullptr && owner_->ActiveInHierarchy();
}

RoutineId Component::StartCoroutine(Routine routine) {
    // The routine is registered under this component, which is how StopAllCoroutines finds it.
    // Unlike the pause calls, this needs a living engine.
    return Engine::Get().StartRoutine(this, std::move(routine));
}

void Component::StopCoroutine(RoutineId id) {
    Engine::Get().StopRoutine(id);
}

void Component::StopAllCoroutines() {
    Engine::Get().StopRoutinesOf(this);
}

}  // namespace engine
