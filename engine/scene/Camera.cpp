/*
 * Keeps a list of the enabled cameras and converts points between logical screen pixels and world
 * units, relative to the owner's position.
 */
#include "engine/scene/Camera.h"

#include <algorithm>
#include <vector>

#include "engine/scene/GameObject.h"

namespace engine {
namespace {
// Built on first use. The pointers are not owned, so OnDisable has to remove each one before its
// camera dies.
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}
}  // namespace

void Camera::OnEnable() {
    Cameras().push_back(this);
}

void Camera::OnDisable() {
    auto& v = Cameras();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

Camera* Camera::Main() {
    for (Camera* c : Cameras()) {
        if (c->isMain) {
            return c;
        }
    }
    return nullptr;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    Vector3 cam = Owner()->Position();
    // At orthographicSize 5 this is 1920 / 10 = 192, so screen x 732 lies (732 - 540) / 192 = 1
    // unit right of the camera.
    float ppu = PixelsPerUnit();
    return {cam.x + (screen.x - SCREEN_WIDTH * 0.5f) / ppu,
            cam.y + (screen.y - SCREEN_HEIGHT * 0.5f) / ppu, cam.z + screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 cam = Owner()->Position();
    float ppu = PixelsPerUnit();
    return {SCREEN_WIDTH * 0.5f + (world.x - cam.x) * ppu,
            SCREEN_HEIGHT * 0.5f + (world.y - cam.y) * ppu, world.z - cam.z};
}

}  // namespace engine
