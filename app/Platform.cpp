// The platform backends of a run. Windowed: an SDL window that presents every frame, SDL_mixer
// audio, mouse/touch/keyboard input from the window. Headless: no window and no audio device;
// frames are drawn only when a screenshot asks for one, into the offscreen surface, which
// gives the same picture the window would show.

#include "app/Platform.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/assets/AssetBundle.h"
#include "engine/audio/AudioModule.h"
#include "engine/io/Log.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Input.h"
#include "engine/scene/Script.h"

namespace pigmora {
namespace {

using Clock = std::chrono::steady_clock;

struct PlatformState {
    std::unique_ptr<engine::Window> window;
    Clock::time_point last = Clock::now();
    bool pacing = false;  // windowed: sleep to the frame time (vsync may not pace us)
};
PlatformState& State() {
    static PlatformState state;
    return state;
}

engine::Status CheckScreenshotPath(const engine::ScriptArgs& a) {
    std::filesystem::path p(a[0]);
    if (p.filename().empty()) {
        return engine::MakeError("screenshot needs a file name, not '" + a[0] + "'");
    }
    return {};
}

void RegisterScreenshotAction() {
    engine::ScriptActions::Register(
        "screenshot",
        engine::ScriptAction{1, 1, "screenshot FILE", CheckScreenshotPath,
                             [](const engine::ScriptArgs& a) -> engine::Status {
                                 std::filesystem::path p(a[0]);
                                 std::error_code ec;
                                 if (p.has_parent_path() &&
                                     !std::filesystem::is_directory(p.parent_path(), ec)) {
                                     return engine::MakeError("screenshot: the folder of '" + a[0] +
                                                              "' does not exist");
                                 }
                                 // Saved at the end of this frame, once it is fully drawn.
                                 engine::RenderModule::Get().RequestCapture(a[0]);
                                 return {};
                             }});
}

// Registered when the program starts, so that --help lists it with the other actions.
const bool SCREENSHOT_ACTION_REGISTERED = (RegisterScreenshotAction(), true);

}  // namespace

engine::Status InstallPlatform(const Options& options) {
    PlatformState& s = State();
    if (const auto* dir = options.Extra("--bundle-dir")) {
        engine::BundleFolder::Set(dir->at(0));
    }
    engine::RenderModule& render = engine::RenderModule::Get();
    engine::AudioModule& audio = engine::AudioModule::Get();
    (void)SCREENSHOT_ACTION_REGISTERED;

    if (!options.headless) {
        engine::WindowConfig cfg;
        if (const auto* size = options.Extra("--window-size")) {
            int w = 0, h = 0;
            if (std::sscanf(size->at(0).c_str(), "%dx%d", &w, &h) != 2 || w < 135 || h < 240 ||
                w > 8192 || h > 8192) {
                return engine::MakeError("--window-size needs WIDTHxHEIGHT, e.g. 540x960");
            }
            cfg.width = w;
            cfg.height = h;
        }
        cfg.software = options.Extra("--software-renderer") != nullptr;
        auto window = engine::Window::Open(cfg);
        if (window) {
            s.window = std::move(window.Value());
            render.SetPresenter(s.window.get());
            engine::Input::AddSource(s.window->InputSource());
            // Vsync is not always there (virtual displays, some drivers): never spin faster
            // than the frame time.
            s.pacing = true;
        } else {
            engine::Debug::LogWarning(window.GetError().message + "; running without a window");
            s.pacing = true;
        }
        auto backend = engine::OpenSdlMixerBackend();
        if (backend) {
            audio.SetBackend(std::move(backend.Value()));
        } else {
            engine::Debug::LogWarning(backend.GetError().message + "; sound is off");
        }
    }

    s.last = Clock::now();
    return {};
}

double BeginPlatformFrame(const Options& options) {
    PlatformState& s = State();
    if (s.window) {
        s.window->PumpEvents();
    }
    if (options.headless) {
        return options.frameTime;
    }
    if (s.pacing) {
        auto due = s.last + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(options.frameTime));
        std::this_thread::sleep_until(due);
    }
    auto now = Clock::now();
    double dt = std::chrono::duration<double>(now - s.last).count();
    s.last = now;
    return dt;
}

engine::Status ShutdownPlatform(const Options& options) {
    PlatformState& s = State();
    engine::Status saved;
    if (!options.screenshot.empty()) {
        saved = engine::RenderModule::Get().SaveLastFrame(options.screenshot);
    }
    engine::RenderModule::Get().SetPresenter(nullptr);
    if (s.window) {
        engine::Input::RemoveSource(s.window->InputSource());
        s.window.reset();
    }
    return saved;
}

}  // namespace pigmora
