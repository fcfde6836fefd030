#pragma once
// The desktop display choices a game's options change and the platform applies: full screen
// and the frame-rate display. The platform installs an applier that hears of every change; the
// game keeps the choices (the settings store) and sets them at start.

#include <functional>

namespace engine {

class DisplayOptions {
  public:
    static bool FullScreen() { return fullScreen; }
    static void SetFullScreen(bool on);
    static bool ShowFps() { return showFps; }
    static void SetShowFps(bool on);
    // Called after every change; none: the choices are only kept.
    static void SetApplier(std::function<void()> applier);
    // Both off and no applier, as in a new process.
    static void Reset();

  private:
    static void Apply();
    static inline bool fullScreen = false;
    static inline bool showFps = false;
};

}  // namespace engine
