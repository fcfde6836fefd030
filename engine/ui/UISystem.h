#pragma once
// The UI's side of input: pointer presses go to the topmost element that takes them
// (canvases by sorting layer and order, then drawing order; a popup's backdrop covers
// everything below it), a release over the pressed button clicks it, a slider follows the
// pointer while pressed. The device back button (Escape on the desktop) closes the top popup,
// else goes to the current scene's layout; it can be disabled (tutorials do). One UI system
// object lives across scenes, made when the first layout or popup needs it.

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/Object.h"

namespace engine {
class UICanvas;
}  // namespace engine

namespace engine::ui {

class Selectable;

class BackButton {
  public:
    static void SetEnabled(bool enabled);
    static bool IsEnabled();
    // A press of the back button, as the player makes it: ignored while disabled.
    static void Press();
};

class UISystem : public Component {
  public:
    // The UI system of this engine, made on first use.
    static UISystem& Ensure();

    // The topmost element at a screen point that takes presses, or null.
    static GameObject* HitTest(Vector2 screenPoint);
    // The canvases of the active and the persistent scene in drawing order: sorting layer, then
    // order, then the order they were found in. A canvas inside another is drawn as part of it
    // and not listed; inactive objects and disabled canvases are left out. They are taken from
    // the renderer's list of enabled canvases and put in that order, not found by a walk of
    // every object of both scenes (on the level screen, every block and its parts), which each
    // press paid.
    static std::vector<UICanvas*> CanvasesInDrawOrder();

    void Update() override;

  private:
    void PointerDown(Vector2 at);
    void PointerUp(Vector2 at);
    Handle<Selectable> pressed_;
    bool pointerHeld_ = false;
    int fingerId_ = -1;
};

}  // namespace engine::ui
