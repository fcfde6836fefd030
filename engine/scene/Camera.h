#pragma once
// Orthographic camera looking down the view axis. Screen coordinates are the logical pixels of
// the 1080 x 1920 portrait screen, origin bottom-left; the backends scale to the real window.

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"

namespace engine {

constexpr int SCREEN_WIDTH = 1080;
constexpr int SCREEN_HEIGHT = 1920;

class Camera : public Component {
  public:
    // Half the visible height in world units.
    float orthographicSize = 5.0f;
    Color backgroundColor{0.1f, 0.1f, 0.15f, 1.0f};
    bool isMain = true;

    void OnEnable() override;
    void OnDisable() override;

    // The first enabled main camera, or null.
    static Camera* Main();

    float Aspect() const { return static_cast<float>(SCREEN_WIDTH) / SCREEN_HEIGHT; }
    float HalfWidth() const { return orthographicSize * Aspect(); }
    // Screen pixel → world point; z is the camera's z plus the screen point's z.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    float PixelsPerUnit() const { return SCREEN_HEIGHT / (2.0f * orthographicSize); }
};

}  // namespace engine
