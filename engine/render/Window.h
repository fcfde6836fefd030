#pragma once
// The desktop window: a portrait SDL2 window (540 x 960 by default, resizable, high-DPI aware)
// with a hardware renderer and vsync, or the software renderer when no accelerated one can be
// had. It presents each frame's draw list letterboxed to the logical screen, and turns window
// events into input: mouse and touch (SDL finger events) in logical pixels through the
// letterbox, Escape as the device back button, closing the window as quit.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/Result.h"
#include "engine/render/Letterbox.h"
#include "engine/render/RenderModule.h"
#include "engine/render/RenderTarget.h"
#include "engine/scene/Input.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace engine {

struct WindowConfig {
    std::string title = "Pigmora";
    int width = 540;
    int height = 960;
    bool vsync = true;
    bool software = false;  // force the software renderer
};

// Input gathered from window events between two frames, handed to the engine at its poll.
uint64_t NativeWindowId(SDL_Window* window);

class DesktopInput : public IInputSource {
  public:
    // `toLogical` maps window coordinates (SDL's mouse units) to logical pixels.
    void OnMouseMove(Vector2 logical);
    void OnMouseButton(int button, bool down, Vector2 logical);
    void OnFinger(int64_t finger, int phase, Vector2 logical);  // phase: 0 down, 1 move, 2 up
    void OnBack() { back_ = true; }
    void OnQuit() { quit_ = true; }
    void OnFocus(bool focused) { focused_ = focused; }
    void Poll(InputFrame& frame, double realtime) override;

  private:
    struct Finger {
        int id;
        Vector2 position;
        TouchPhase phase;
    };
    bool seenMouse_ = false;
    Vector2 mouse_;
    bool held_[3] = {false, false, false};
    bool down_[3] = {false, false, false};
    bool up_[3] = {false, false, false};
    std::map<int64_t, Finger> fingers_;
    int nextFingerId_ = 0;
    bool back_ = false;
    bool quit_ = false;
    std::optional<bool> focused_;  // none until the window says
};

class Window : public IPresenter {
  public:
    static Result<std::unique_ptr<Window>> Open(const WindowConfig& config);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Reads pending window events (call once per frame, before the engine's frame).
    void PumpEvents();
    void HandleEvent(const SDL_Event& event);
    void Present(const DrawList& frame) override;
    // Present in two halves: draw into the back buffer (readable), then show it.
    void Draw(const DrawList& frame);
    void Flip();

    const std::shared_ptr<DesktopInput>& InputSource() const { return input_; }
    // The letterbox for the current output size (device pixels).
    Letterbox CurrentLetterbox() const;
    // Window coordinates (as mouse events give them) → logical pixels.
    Vector2 WindowToLogical(Vector2 window) const;
    SDL_Window* Handle() const { return window_; }
    // The window system's id of the window (the X11 window), 0 when there is none.
    uint64_t NativeId() const;
    bool IsSoftware() const { return software_; }
    // What the window draws with (tests compare its drawing with plain SDL drawing).
    RenderTarget& Target() { return *target_; }
    // The back buffer's pixels after Draw and before Flip (ARGB, rows top first), for tests.
    std::vector<uint32_t> ReadPixels(int& width, int& height) const;

  private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<RenderTarget> target_;
    std::shared_ptr<DesktopInput> input_ = std::make_shared<DesktopInput>();
    bool software_ = false;
};

}  // namespace engine
