#pragma once
// The platform backends of a run: the window or the offscreen target, audio, and desktop input.

#include "app/Options.h"
#include "engine/io/Result.h"

namespace pigmora {

// Sets up drawing, audio and input for the run the options describe.
engine::Status InstallPlatform(const Options& options);
// Called once per frame before RunFrame; answers the real time the frame took (windowed) or
// the fixed frame time (headless), and handles window events.
double BeginPlatformFrame(const Options& options);
// Called when the run ends (the --screenshot of the last frame, closing the window).
// Saves the --screenshot frame; a failure to write it is returned (the run fails).
engine::Status ShutdownPlatform(const Options& options);

}  // namespace pigmora
