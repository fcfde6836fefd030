/*
 * Works out where a highlight hole lies on the screen and whether a press began in it; HoleRadius
 * and IsInCircle both scale the size by 2000, and they agree on the hole's edge only while that
 * factor is the same in both.
 */
#include "game/tutorials/TutorialBase.h"

#include <cmath>

#include "engine/scene/Camera.h"
#include "engine/scene/Input.h"

namespace pigmora {

float TutorialBase::HoleRadius(float size) {
    return std::sqrt(size * 2000.0f);
}

engine::Vector3 TutorialBase::CalculateHighlightCenter(engine::Vector3 worldPoint) {
    engine::Camera* camera = engine::Camera::Main();
    return camera != nullptr ? camera->WorldToScreenPoint(worldPoint) : worldPoint;
}

bool TutorialBase::IsInCircle(float x, float y, engine::Vector3 center, float size) {
    const float dx = center.x - x;
    const float dy = center.y - y;
    // Compares squared distances, which needs no square root. For size 5 the limit is 10000, so
    // offsets of 60 and 80 add up to exactly that and count as outside.
    return dy * dy + dx * dx < size * 2000.0f;
}

bool TutorialBase::IsTouched(engine::Vector3 center, float size) {
    if (engine::Input::MousePresent() && engine::Input::GetMouseButtonDown(0)) {
        const engine::Vector3 m = engine::Input::MousePosition();
        if (IsInCircle(m.x, m.y, center, size)) {
            return true;
        }
    }
    for (const engine::Touch& t : engine::Input::Touches()) {
        if (t.phase == engine::TouchPhase::BEGAN &&
            IsInCircle(t.position.x, t.position.y, center, size)) {
            return true;
        }
    }
    return false;
}

}  // namespace pigmora
