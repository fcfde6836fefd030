#pragma once
// The engine of a fixture that makes its own, driven frame by frame at 60 frames a second:
// a number of frames, or frames until what the engine's workers answer has arrived.

#include <functional>
#include <memory>

#include "engine/scene/Engine.h"

namespace testsupport {

class FrameRunner {
  protected:
    void Frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) {
            engine->RunFrame(dt);
        }
    }
    // Runs frames until `done` holds; false if it never does within `maxFrames`.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            engine->RunFrame(1.0 / 60);
        }
        return done();
    }

    std::unique_ptr<engine::Engine> engine;
};

}  // namespace testsupport
