#pragma once
// Animator triggers: named tweens on an object. A trigger names one or more tracks (move,
// scale, rotate, fade), each with its own duration, delay and easing; firing it starts them
// all and, once the last has finished, calls the "done" callback given with the trigger.
// Firing a running trigger starts it over (its earlier callback is dropped). Animators on
// different objects run independently; on one object, tracks of different triggers run side
// by side. Fades drive the object's AlphaGroup (added when missing).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"

namespace engine {

enum class Ease : uint8_t {
    LINEAR,
    IN_QUAD,
    OUT_QUAD,
    IN_OUT_QUAD,
    IN_CUBIC,
    OUT_CUBIC,
    IN_OUT_CUBIC,
    OUT_BACK,  // overshoots a little, then settles
    OUT_ELASTIC,
};

// Eased progress for t in 0..1 (clamped).
float Evaluate(Ease ease, float t);

enum class TweenProperty : uint8_t { POSITION, SCALE, ROTATION, ALPHA };

struct Tween {
    TweenProperty property = TweenProperty::POSITION;
    // Local position or scale; ROTATION uses x (degrees); ALPHA uses x.
    Vector3 from;
    Vector3 to;
    // Start from wherever the property is when the trigger fires (`from` is ignored).
    bool fromCurrent = false;
    // `to` is an offset from the start value rather than a value.
    bool relative = false;
    float duration = 0.3f;
    float delay = 0.0f;
    Ease ease = Ease::OUT_QUAD;
};

struct TweenTrigger {
    std::string name;
    std::vector<Tween> tracks;
    // Runs in real time, so it plays while the game is paused (menus, page slides).
    bool unscaledTime = false;
};

class Animator : public Component {
  public:
    void AddTrigger(TweenTrigger trigger);
    bool HasTrigger(std::string_view name) const;
    // Starts the named trigger. An unknown name logs a warning and calls `done` at once, so a
    // caller waiting on it never hangs.
    void SetTrigger(std::string_view name, std::function<void()> done = {});
    // Stops a running trigger where it is, without its callback.
    void ResetTrigger(std::string_view name);
    bool IsPlaying(std::string_view name) const;
    bool IsPlaying() const { return !running_.empty(); }

    // Advances running tweens (the frame does this).
    void Advance(float scaledDt, float unscaledDt);
    void Update() override;

  private:
    struct Track {
        Tween tween;
        Vector3 start;
        Vector3 end;
    };
    struct Running {
        std::string name;
        std::vector<Track> tracks;
        bool unscaledTime;
        float elapsed = 0.0f;
        std::function<void()> done;
    };
    Vector3 Current(TweenProperty p) const;
    void Apply(TweenProperty p, Vector3 v);

    std::vector<TweenTrigger> triggers_;
    std::vector<Running> running_;
};

}  // namespace engine
