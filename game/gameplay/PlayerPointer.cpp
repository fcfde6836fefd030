/*
 * Flattens the frame's mouse and touch input into one list of screen points.
 */
#include "game/gameplay/PlayerPointer.h"

#include "engine/scene/Input.h"

namespace pigmora {

PlayerPointer PlayerPointer::ThisFrame() {
    const engine::InputFrame& frame = engine::Input::Frame();
    PlayerPointer out;
    const bool mouseHeld = frame.mousePresent && frame.mouseHeld[0];
    if (mouseHeld) {
        out.points.push_back(frame.mousePosition);
    }
    for (const engine::Touch& t : frame.touches) {
        out.points.push_back({t.position.x, t.position.y, 0.0f});
    }
    // True exactly when points is non-empty, since each source that sets it also adds a point.
    out.pressed = mouseHeld || !frame.touches.empty();
    return out;
}

}  // namespace pigmora
