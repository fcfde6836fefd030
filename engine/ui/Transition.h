#pragma once
// One show or hide animation of a view or popup, in real time (menus move while the game is
// paused). Slides move the object by a screen's width or height; fades drive its group alpha;
// "scale" grows it in (and shrinks it out) while fading.

#include <functional>

#include "engine/scene/Math.h"
#include "engine/scene/Object.h"
#include "engine/ui/Layout.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

class Transition {
  public:
    // Starts moving `object` in (towards its rest pose) or out (away from it).
    void Start(GameObject* object, const TransitionSpec& desc, bool in, Vector3 restPosition,
               Vector3 restScale, float restAlpha, std::function<void()> done);
    bool Running() const { return running_; }
    // Advances by real seconds; calls `done` once at the end.
    void Advance(float dt);
    // Stops where it is, without `done`.
    void Cancel() { running_ = false; }
    // Puts the object back in its rest pose.
    static void Rest(GameObject* object, Vector3 restPosition, Vector3 restScale, float restAlpha);

  private:
    void Apply(float eased);
    Handle<GameObject> object_;
    TransitionSpec spec_;
    bool in_ = true;
    bool running_ = false;
    float elapsed_ = 0.0f;
    Vector3 rest_{};
    Vector3 restScale_{1, 1, 1};
    float restAlpha_ = 1.0f;
    std::function<void()> done_;
};

}  // namespace engine::ui
