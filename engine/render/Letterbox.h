#pragma once
// Fitting the 1080 x 1920 logical screen into a real output (window pixels): the largest
// uniform scale that fits, centred, with bars on the two other sides. Device pixels have their
// origin top-left; logical pixels bottom-left.

#include "engine/scene/Camera.h"
#include "engine/scene/Math.h"

namespace engine {

struct Letterbox {
    int outputWidth = SCREEN_WIDTH;
    int outputHeight = SCREEN_HEIGHT;
    float scale = 1.0f;
    // The logical screen's rectangle in device pixels (whole pixels, so edges stay sharp).
    int viewportX = 0;
    int viewportY = 0;
    int viewportWidth = SCREEN_WIDTH;
    int viewportHeight = SCREEN_HEIGHT;

    static Letterbox Fit(int outputWidth, int outputHeight);
    Vector2 DeviceToLogical(Vector2 device) const;
    Vector2 LogicalToDevice(Vector2 logical) const;
    // Whether a device pixel falls on the logical screen rather than a bar.
    bool InViewport(Vector2 device) const;
};

}  // namespace engine
