#pragma once
// Geometry shared by the tutorials. Everything is in the logical pixels of the 1080 x 1920
// screen (origin bottom-left), the space touches arrive in, whatever the window's size.

#include "engine/scene/Math.h"

namespace pigmora {

class TutorialBase {
  public:
    // The hole's radius in logical pixels for a highlight size: sqrt(size * 2000), 100 for 5.
    static float HoleRadius(float size);
    // A world point in logical screen pixels, through the main camera; the point itself when
    // there is no camera.
    static engine::Vector3 CalculateHighlightCenter(engine::Vector3 worldPoint);
    // Strictly inside the hole of `size` around `center`.
    static bool IsInCircle(float x, float y, engine::Vector3 center, float size);
    // A press that begins inside the hole in this frame: the mouse's primary button going down
    // there, or a touch in its first phase. A touch held from before does not count.
    static bool IsTouched(engine::Vector3 center, float size);

  protected:
    TutorialBase() = default;
};

}  // namespace pigmora
