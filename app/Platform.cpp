// The platform backends of a run. Windowed: an SDL window that presents every frame, SDL_mixer
// audio, mouse/touch/keyboard input from the window. Headless: no window and no audio device;
// frames are drawn only when a screenshot asks for one, into the offscreen surface, which
// gives the same picture the window would show.

#include "app/Platform.h"

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/assets/AssetBundle.h"
#include "engine/audio/AudioModule.h"
#include "engine/io/Log.h"
#include "engine/io/Settings.h"
#include "engine/render/DisplayOptions.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Input.h"
#include "engine/scene/Script.h"

namespace pigmora {
namespace {

using Clock = std::chrono::steady_clock;

// The window's size is kept in the settings store between runs.
constexpr const char* WINDOW_WIDTH = "WindowWidth";
constexpr const char* WINDOW_HEIGHT = "WindowHeight";
constexpr int MIN_WIDTH = 135;
constexpr int MIN_HEIGHT = 240;
constexpr int MAX_SIDE = 8192;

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
            if (std::sscanf(size->at(0).c_str(), "%dx%d", &w, &h) != 2 || w < MIN_WIDTH ||
                h < MIN_HEIGHT || w > MAX_SIDE || h > MAX_SIDE) {
                return engine::MakeError("--window-size needs WIDTHxHEIGHT, e.g. 540x960");
            }
            cfg.width = w;
            cfg.height = h;
        } else if (engine::Settings::HasKey(WINDOW_WIDTH) &&
                   engine::Settings::HasKey(WINDOW_HEIGHT)) {
            // The size the player left the window at, if it is a sane one.
            int64_t w = engine::Settings::GetInt(WINDOW_WIDTH),
                    h = engine::Settings::GetInt(WINDOW_HEIGHT);
            if (w >= MIN_WIDTH && h >= MIN_HEIGHT && w <= MAX_SIDE && h <= MAX_SIDE) {
                cfg.width = static_cast<int>(w);
                cfg.height = static_cast<int>(h);
            }
        }
        cfg.software = options.Extra("--software-renderer") != nullptr;
        auto window = engine::Window::Open(cfg);
        if (window) {
            s.window = std::move(window.Value());
            render.SetPresenter(s.window.get());
            engine::DisplayOptions::SetApplier([] {
                if (engine::Window* w = State().window.get()) {
                    SDL_SetWindowFullscreen(w->Handle(), engine::DisplayOptions::FullScreen()
                                                             ? SDL_WINDOW_FULLSCREEN_DESKTOP
                                                             : 0);
                }
            });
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
    engine::DisplayOptions::SetApplier(nullptr);
    if (s.window && !engine::DisplayOptions::FullScreen()) {
        int w = 0, h = 0;
        SDL_GetWindowSize(s.window->Handle(), &w, &h);
        if (w > 0 && h > 0) {
            engine::Settings::SetInt(WINDOW_WIDTH, w);
            engine::Settings::SetInt(WINDOW_HEIGHT, h);
        }
    }
    if (s.window) {
        engine::Input::RemoveSource(s.window->InputSource());
        s.window.reset();
    }
    return saved;
}

}  // namespace pigmora
