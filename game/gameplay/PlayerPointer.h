#pragma once
// The player's pointer on the play field for one frame, read from the engine's input in this
// one place: the points pressed (the held mouse button first, then every touch, in order) and
// whether the screen is pressed anywhere. The controller routes the points to the suckers; a
// holding sucker lets its block go once the screen shows released. Both see the same frame.

#include <vector>

#include "engine/scene/Math.h"

namespace pigmora {

struct PlayerPointer {
    // Screen positions (logical pixels) pressed this frame.
    std::vector<engine::Vector3> points;
    // The mouse button is held or a touch is on the screen.
    bool pressed = false;

    // This frame's pointer.
    static PlayerPointer ThisFrame();
};

}  // namespace pigmora
