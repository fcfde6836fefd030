/*
 * Answers input queries from the InputFrame held by the engine, and plays scripted presses into
 * such a frame. The getters read that state without changing it. ScriptedInput queues presses, and
 * each Poll moves a due press on by at most one step, from waiting to begun to finished.
 */
#include "engine/scene/Input.h"

#include <algorithm>

#include "engine/scene/Engine.h"

namespace engine {

static bool ValidButton(int b) {
    return b >= 0 && b < 3;
}

bool Input::MousePresent() {
    return Engine::Get().input.mousePresent;
}
bool Input::GetMouseButton(int b) {
    return ValidButton(b) && Engine::Get().input.mouseHeld[b];
}
bool Input::GetMouseButtonDown(int b) {
    return ValidButton(b) && Engine::Get().input.mouseDown[b];
}
bool Input::GetMouseButtonUp(int b) {
    return ValidButton(b) && Engine::Get().input.mouseUp[b];
}
Vector3 Input::MousePosition() {
    return Engine::Get().input.mousePosition;
}
int Input::TouchCount() {
    return static_cast<int>(Engine::Get().input.touches.size());
}
// An index out of range gives a default Touch, whose phase is BEGAN, so check against TouchCount()
// first.
Touch Input::GetTouch(int index) {
    const auto& t = Engine::Get().input.touches;
    return index >= 0 && index < static_cast<int>(t.size()) ? t[index] : Touch{};
}
const std::vector<Touch>& Input::Touches() {
    return Engine::Get().input.touches;
}
bool Input::BackPressed() {
    return Engine::Get().input.backPressed;
}
bool Input::HasFocus() {
    return Engine::Get().input.focused;
}
const InputFrame& Input::Frame() {
    return Engine::Get().input;
}

void Input::AddSource(std::shared_ptr<IInputSource> source) {
    Engine::Get().inputSources.push_back(std::move(source));
}

// Compares pointers, so a source added twice loses both entries and an unknown one changes
// nothing.
void Input::RemoveSource(const std::shared_ptr<IInputSource>& source) {
    auto& v = Engine::Get().inputSources;
    v.erase(std::remove(v.begin(), v.end(), source), v.end());
}

// A negative hold counts as zero. Fingers are numbered 100, 101 and so on, and finished presses
// stay in the list.
void ScriptedInput::AddTouch(double at, Vector2 position, double hold) {
    presses_.push_back({at, at + std::max(0.0, hold), position, false, 100 + nextFinger_++});
}

void ScriptedInput::AddMouse(double at, Vector2 position, double hold) {
    presses_.push_back({at, at + std::max(0.0, hold), position, true, -1});
}

bool ScriptedInput::Idle() const {
    return std::all_of(presses_.begin(), presses_.end(), [](const Press& p) { return p.finished; });
}

void ScriptedInput::Poll(InputFrame& frame, double realtime) {
    bool mouseHeld = false;
    for (Press& p : presses_) {
        if (p.finished || realtime < p.at) {
            continue;
        }
        if (p.mouse) {
            frame.mousePresent = true;
            frame.mousePosition = Vector3{p.position.x, p.position.y, 0.0f};
            // The start is tested before the end, so a late poll skips neither: with at 1.0 and
            // until 1.1, a first poll at 1.5 begins the press and the next one ends it.
            if (!p.began) {
                p.began = true;
                frame.mouseDown[0] = true;
                mouseHeld = true;
            } else if (realtime >= p.until) {
                p.finished = true;
            } else {
                mouseHeld = true;
            }
            continue;
        }
        Touch t;
        t.fingerId = p.fingerId;
        t.position = p.position;
        if (!p.began) {
            p.began = true;
            t.phase = TouchPhase::BEGAN;
        } else if (realtime >= p.until) {
            p.finished = true;
            t.phase = TouchPhase::ENDED;
        } else {
            t.phase = TouchPhase::STATIONARY;
        }
        frame.touches.push_back(t);
    }
    // Decided after the loop because all scripted mouse presses share button 0: when two overlap,
    // mouseUp waits until neither holds it.
    if (mouseHeld) {
        frame.mouseHeld[0] = true;
    } else if (mouseWasHeld_) {
        frame.mouseUp[0] = true;
    }
    mouseWasHeld_ = mouseHeld;
}

}  // namespace engine
