/*
 * Connects an SDL window to the engine, for output and for input. PumpEvents drains SDL's queue
 * through HandleEvent, which converts positions to logical pixels and records them in the shared
 * DesktopInput; Poll then merges what has gathered into the engine's InputFrame and resets the
 * one-frame parts. Output goes the other way: Draw renders a DrawList through the RenderTarget and
 * Flip shows it. Pixels have to be read back between those two calls.
 */
#include "engine/render/Window.h"

#include <SDL.h>

#include "engine/io/Log.h"

namespace engine {

void DesktopInput::OnMouseMove(Vector2 logical) {
    // Until a first mouse event `mouse_` holds no real position, and Poll leaves the frame's
    // position alone.
    seenMouse_ = true;
    mouse_ = logical;
}

void DesktopInput::OnMouseButton(int button, bool down, Vector2 logical) {
    seenMouse_ = true;
    mouse_ = logical;
    // HandleEvent passes -1 for buttons it does not map. Their position still counts, but they
    // must not index the three-element arrays.
    if (button < 0 || button > 2) {
        return;
    }
    if (down) {
        held_[button] = true;
        // Presses and releases are kept apart from `held_`, so a click that starts and ends
        // between two polls still reports both edges.
        down_[button] = true;
    } else {
        held_[button] = false;
        up_[button] = true;
    }
}

void DesktopInput::OnFinger(int64_t finger, int phase, Vector2 logical) {
    auto it = fingers_.find(finger);
    if (phase == 0) {
        // Each touch takes a new id from the counter, so a finger id that SDL uses again does not
        // look like the earlier touch.
        fingers_[finger] = {nextFingerId_++, logical, TouchPhase::BEGAN};
        return;
    }
    // Moves and releases count only for a finger whose press was recorded and which Poll has not
    // yet erased.
    if (it == fingers_.end()) {
        return;
    }
    it->second.position = logical;
    if (phase == 2) {
        it->second.phase = TouchPhase::ENDED;
    } else if (it->second.phase != TouchPhase::BEGAN) {
        it->second.phase = TouchPhase::MOVED;  // a touch that began this frame stays BEGAN
    }
}

void DesktopInput::Poll(InputFrame& frame, double) {
    frame.mousePresent = true;
    if (seenMouse_) {
        frame.mousePosition = {mouse_.x, mouse_.y, 0.0f};
    }
    for (int b = 0; b < 3; ++b) {
        // Merged with OR, so whatever is already set in the frame survives.
        frame.mouseHeld[b] = frame.mouseHeld[b] || held_[b];
        frame.mouseDown[b] = frame.mouseDown[b] || down_[b];
        frame.mouseUp[b] = frame.mouseUp[b] || up_[b];
        // Edges last for one poll; `held_` stays until the release arrives.
        down_[b] = up_[b] = false;
    }
    for (auto it = fingers_.begin(); it != fingers_.end();) {
        Finger& f = it->second;
        // An ended touch is reported this one last time and then erased; the erase supplies the
        // next iterator.
        frame.touches.push_back({f.id, f.position, f.phase});
        if (f.phase == TouchPhase::ENDED) {
            it = fingers_.erase(it);
            continue;
        }
        f.phase = TouchPhase::STATIONARY;  // until it moves again
        ++it;
    }
    // Focus is a state, not an edge: once known, it is written at every poll.
    if (focused_) {
        frame.focused = *focused_;
    }
    frame.backPressed = frame.backPressed || back_;
    frame.quitRequested = frame.quitRequested || quit_;
    // Only the back press is used up; `quit_` stays set, so later polls repeat the request.
    back_ = false;
}

Result<std::unique_ptr<Window>> Window::Open(const WindowConfig& config) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return Error{std::string("no display: ") + SDL_GetError()};
    }
    // Touches arrive as touches only; the game reads both and must not see a press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL reads this hint when a texture is created, so it has to be set before the first one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The constructor is private, which rules out make_unique. From here on an early return runs
    // the destructor, which releases whatever exists so far and balances the SDL_InitSubSystem
    // above.
    std::unique_ptr<Window> w(new Window());
    w->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, config.width, config.height,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (w->window_ == nullptr) {
        return Error{std::string("the window cannot be opened: ") + SDL_GetError()};
    }
    // One eighth of the 1080 x 1920 logical screen, so the smallest window keeps its shape.
    SDL_SetWindowMinimumSize(w->window_, 135, 240);
    if (!config.software) {
        Uint32 flags = SDL_RENDERER_ACCELERATED | (config.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        w->renderer_ = SDL_CreateRenderer(w->window_, -1, flags);
    }
    // Reached both when software was asked for and when the accelerated renderer failed; only the
    // failure is logged.
    if (w->renderer_ == nullptr) {
        if (!config.software) {
            Debug::LogWarning(std::string("No accelerated renderer (") + SDL_GetError() +
                              "); drawing in software");
        }
        w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
        w->software_ = true;
    }
    if (w->renderer_ == nullptr) {
        return Error{std::string("no renderer for the window: ") + SDL_GetError()};
    }
    w->target_ = RenderTarget::ForRenderer(w->renderer_);
    return w;
}

Window::~Window() {
    // The target was made for this renderer and must go first; left to member destruction, it
    // would outlive the renderer.
    target_.reset();
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

uint64_t Window::NativeId() const {
    return NativeWindowId(window_);
}

Letterbox Window::CurrentLetterbox() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return Letterbox::Fit(w, h);
}

Vector2 Window::WindowToLogical(Vector2 p) const {
    // Mouse events come in window units; on high-DPI screens the output has more pixels.
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // For a 540 x 960 window with a 1080 x 1920 output, (270, 480) becomes device point (540,
    // 960). The lower bound of 1 avoids dividing by zero.
    Vector2 device{p.x * ow / std::max(1, ww), p.y * oh / std::max(1, wh)};
    return Letterbox::Fit(ow, oh).DeviceToLogical(device);
}

void Window::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            input_->OnQuit();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                input_->OnQuit();
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                       e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                input_->OnFocus(e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
            }
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
                input_->OnBack();
            }
            break;
        case SDL_MOUSEMOTION:
            // SDL marks mouse events it makes from touches with this id. The finger events already
            // carry those touches, so taking both would count a press twice.
            if (e.motion.which != SDL_TOUCH_MOUSEID) {
                input_->OnMouseMove(WindowToLogical(
                    {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}));
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID) {
                // The engine's order is left, right, middle, whereas SDL numbers middle before
                // right.
                int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                        : e.button.button == SDL_BUTTON_RIGHT  ? 1
                        : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                               : -1;
                input_->OnMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN,
                                      WindowToLogical({static_cast<float>(e.button.x),
                                                       static_cast<float>(e.button.y)}));
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are normalised to the window.
            int ww = 1, wh = 1;
            SDL_GetWindowSize(window_, &ww, &wh);
            // Scaled up to window units first, so that touches share the mouse's conversion: 0.5
            // across a 540 wide window is 270.
            Vector2 p = WindowToLogical({e.tfinger.x * ww, e.tfinger.y * wh});
            int phase = e.type == SDL_FINGERDOWN ? 0 : e.type == SDL_FINGERMOTION ? 1 : 2;
            input_->OnFinger(static_cast<int64_t>(e.tfinger.fingerId), phase, p);
            break;
        }
        default:
            break;
    }
}

void Window::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        HandleEvent(e);
    }
}

void Window::Draw(const DrawList& frame) {
    target_->Draw(frame);
}

void Window::Flip() {
    SDL_RenderPresent(renderer_);
}

void Window::Present(const DrawList& frame) {
    Draw(frame);
    Flip();
}

// Call between Draw and Flip, as the back buffer's contents are not dependable after presenting. A
// failed read returns an empty vector although `width` and `height` are set.
std::vector<uint32_t> Window::ReadPixels(int& width, int& height) const {
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    std::vector<uint32_t> px(static_cast<size_t>(std::max(0, width)) * std::max(0, height));
    if (!px.empty() && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(),
                                            width * 4) != 0) {
        px.clear();
    }
    return px;
}

}  // namespace engine
