/*
 * Fits the logical screen into an output and converts points between device and logical pixels.
 * Both conversions use the rounded viewport from Fit, not `scale`, so they undo each other, and
 * both flip y.
 */
#include "engine/render/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace engine {

Letterbox Letterbox::Fit(int outputWidth, int outputHeight) {
    Letterbox l;
    // At least one pixel, even for a zero-sized output.
    l.outputWidth = std::max(1, outputWidth);
    l.outputHeight = std::max(1, outputHeight);
    // A 1920 x 1080 output takes min(1.78, 0.5625); the width 607.5 rounds to 608 and starts at x
    // = 656.
    l.scale = std::min(static_cast<float>(l.outputWidth) / SCREEN_WIDTH,
                       static_cast<float>(l.outputHeight) / SCREEN_HEIGHT);
    l.viewportWidth = std::max(1, static_cast<int>(std::lround(SCREEN_WIDTH * l.scale)));
    l.viewportHeight = std::max(1, static_cast<int>(std::lround(SCREEN_HEIGHT * l.scale)));
    l.viewportX = (l.outputWidth - l.viewportWidth) / 2;
    l.viewportY = (l.outputHeight - l.viewportHeight) / 2;
    return l;
}

Vector2 Letterbox::DeviceToLogical(Vector2 d) const {
    float sx = static_cast<float>(SCREEN_WIDTH) / viewportWidth;
    float sy = static_cast<float>(SCREEN_HEIGHT) / viewportHeight;
    return {(d.x - viewportX) * sx, SCREEN_HEIGHT - (d.y - viewportY) * sy};
}

Vector2 Letterbox::LogicalToDevice(Vector2 p) const {
    float sx = static_cast<float>(viewportWidth) / SCREEN_WIDTH;
    float sy = static_cast<float>(viewportHeight) / SCREEN_HEIGHT;
    return {viewportX + p.x * sx, viewportY + (SCREEN_HEIGHT - p.y) * sy};
}

// Half-open, so the first pixel past the right or bottom edge is a bar.
bool Letterbox::InViewport(Vector2 d) const {
    return d.x >= viewportX && d.x < viewportX + viewportWidth && d.y >= viewportY &&
           d.y < viewportY + viewportHeight;
}

}  // namespace engine
