#include "engine/scene/Component.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

namespace engine {

Component::~Component() = default;

void Component::PauseFixedUpdateUntilWoken() {
    if (!fixedPaused_ && fixedSlot_ != UINT32_MAX && owner_ != nullptr) {
        owner_->pausedFixedUpdates_ = true;
        SetFixedPaused(true);
    }
}

// A component out of the lists (destroyed, or its engine going) has nothing to pause.
void Component::PauseUpdate() {
    if (updateSlot_ != UINT32_MAX && Engine::Exists()) {
        Engine::Get().PauseUpdate(updateSlot_);
    }
}

uint32_t Component::ResumeUpdate() {
    return updateSlot_ != UINT32_MAX && Engine::Exists() ? Engine::Get().ResumeUpdate(updateSlot_)
                                                         : 0;
}

void Component::SetFixedPaused(bool paused) {
    fixedPaused_ = paused;
    if (fixedSlot_ != UINT32_MAX && Engine::Exists()) {
        Engine::Get().SetFixedPaused(fixedSlot_, paused);
    }
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    if (owner_ != nullptr && owner_->ActiveInHierarchy() && !destroyed_) {
        Engine::Get().OnComponentEnabledChanged(this);
    }
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ != nullptr && owner_->ActiveInHierarchy();
}

RoutineId Component::StartCoroutine(Routine routine) {
    return Engine::Get().StartRoutine(this, std::move(routine));
}

void Component::StopCoroutine(RoutineId id) {
    Engine::Get().StopRoutine(id);
}

void Component::StopAllCoroutines() {
    Engine::Get().StopRoutinesOf(this);
}

}  // namespace engine
