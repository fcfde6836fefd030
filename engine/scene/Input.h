#pragma once
// Mouse and touch input for the current frame, in logical screen pixels (1080 x 1920, origin
// bottom-left). Input sources (the window, scripts, test bots) feed one frame state, so every
// kind of input goes down the same path.

#include <memory>
#include <vector>

#include "engine/scene/Math.h"

namespace engine {

enum class TouchPhase { BEGAN, MOVED, STATIONARY, ENDED, CANCELED };

struct Touch {
    int fingerId = 0;
    Vector2 position{};
    TouchPhase phase = TouchPhase::BEGAN;
};

struct InputFrame {
    bool mousePresent = false;
    bool mouseHeld[3] = {false, false, false};
    bool mouseDown[3] = {false, false, false};  // pressed this frame
    bool mouseUp[3] = {false, false, false};    // released this frame
    Vector3 mousePosition{};
    std::vector<Touch> touches;
    bool backPressed = false;  // the device back button (Escape on the desktop)
    // The application has input focus; kept from frame to frame until a source changes it
    // (the window when it loses or gains the focus).
    bool focused = true;
    bool quitRequested = false;
};

// Something that contributes to each frame's input. Poll is called once per frame, at its
// start, with the state already reset; a source adds what it has.
class IInputSource {
  public:
    virtual ~IInputSource() = default;
    virtual void Poll(InputFrame& frame, double realtime) = 0;
};

class Input {
  public:
    static bool MousePresent();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 MousePosition();
    static int TouchCount();
    static Touch GetTouch(int index);
    static const std::vector<Touch>& Touches();
    static bool BackPressed();
    static bool HasFocus();

    static void AddSource(std::shared_ptr<IInputSource> source);
    static void RemoveSource(const std::shared_ptr<IInputSource>& source);
    static const InputFrame& Frame();
};

// An input source that plays touches and mouse presses at given real times; used by scripts
// and tests. A press lasts from `at` until `at + hold`: a touch is BEGAN in its first frame,
// STATIONARY in between and ENDED in the first frame at or after its end (so at least two
// frames); the mouse button is down in the first frame, held, and up at the end.
class ScriptedInput : public IInputSource {
  public:
    void AddTouch(double at, Vector2 position, double hold);
    void AddMouse(double at, Vector2 position, double hold);
    void Poll(InputFrame& frame, double realtime) override;
    bool Idle() const;

  private:
    struct Press {
        double at;
        double until;
        Vector2 position;
        bool mouse;
        int fingerId;
        bool began = false;
        bool finished = false;
    };
    std::vector<Press> presses_;
    int nextFinger_ = 0;
    bool mouseWasHeld_ = false;
};

}  // namespace engine
