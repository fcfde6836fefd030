/*
 * Stores each choice first, then calls the installed applier, which gets no arguments and reads
 * the new values itself.
 */
#include "engine/render/DisplayOptions.h"

namespace engine {
namespace {
std::function<void()>& Applier() {
    static std::function<void()> applier;
    return applier;
}
}  // namespace

void DisplayOptions::SetFullScreen(bool on) {
    fullScreen = on;
    Apply();
}

void DisplayOptions::SetShowFps(bool on) {
    showFps = on;
    Apply();
}

void DisplayOptions::SetApplier(std::function<void()> applier) {
    Applier() = std::move(applier);
}

void DisplayOptions::Reset() {
    // Written directly rather than through the setters, so the applier hears nothing of a reset.
    fullScreen = false;
    showFps = false;
    Applier() = nullptr;
}

void DisplayOptions::Apply() {
    if (Applier()) {
        Applier()();
    }
}

}  // namespace engine
