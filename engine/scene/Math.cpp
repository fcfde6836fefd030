/*
 * Works out unsigned angles between vectors from the arc cosine of their normalised dot product.
 */
#include "engine/scene/Math.h"

#include <algorithm>

namespace engine {

float Vector2::Angle(Vector2 a, Vector2 b) {
    float denom = std::sqrt(a.SqrMagnitude() * b.SqrMagnitude());
    if (denom < 1e-15f) {
        return 0.0f;
    }
    // Rounding can push the ratio slightly past 1, where acos would give NaN.
    float c = std::clamp(Dot(a, b) / denom, -1.0f, 1.0f);
    return std::acos(c) * RAD_TO_DEG;
}

float Vector3::Angle(Vector3 a, Vector3 b) {
    float denom = std::sqrt(a.SqrMagnitude() * b.SqrMagnitude());
    if (denom < 1e-15f) {
        return 0.0f;
    }
    float c = std::clamp(Dot(a, b) / denom, -1.0f, 1.0f);
    return std::acos(c) * RAD_TO_DEG;
}

}  // namespace engine
