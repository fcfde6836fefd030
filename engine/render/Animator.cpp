/*
 * Plays named tweens by writing interpolated values to the owner's local transform or group alpha.
 * SetTrigger copies a trigger's tracks into a running entry and fixes their start and end values;
 * Advance then adds time to each entry, eases its tracks and removes it when all are done. Because
 * entries hold copies, redefining a trigger does not disturb one already playing.
 */
#include "engine/render/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/io/Log.h"
#include "engine/render/AlphaGroup.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"

namespace engine {

float Evaluate(Ease ease, float t) {
    // Callers may pass progress beyond 1; clamping makes a finished track hold its end value.
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::LINEAR:
            return t;
        case Ease::IN_QUAD:
            return t * t;
        case Ease::OUT_QUAD:
            return 1 - (1 - t) * (1 - t);
        case Ease::IN_OUT_QUAD:
            // Two mirrored halves meeting at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
            return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::IN_CUBIC:
            return t * t * t;
        case Ease::OUT_CUBIC:
            return 1 - std::pow(1 - t, 3.0f);
        case Ease::IN_OUT_CUBIC:
            return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::OUT_BACK: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            // Passes 1 before coming back to it: t = 0.5 already gives about 1.088.
            return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        }
        case Ease::OUT_ELASTIC: {
            // The formula yields about 1.0005 at t = 1, so the ends are returned exactly and the
            // tween lands on its target.
            if (t <= 0 || t >= 1) {
                return t;
            }
            const float c4 = 2 * 3.14159265f / 3;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
        }
    }
    return t;
}

void Animator::AddTrigger(TweenTrigger trigger) {
    for (auto& t : triggers_) {
        if (t.name == trigger.name) {
            t = std::move(trigger);
            return;
        }
    }
    triggers_.push_back(std::move(trigger));
}

bool Animator::HasTrigger(std::string_view name) const {
    return std::any_of(triggers_.begin(), triggers_.end(),
                       [&](const TweenTrigger& t) { return t.name == name; });
}

bool Animator::IsPlaying(std::string_view name) const {
    return std::any_of(running_.begin(), running_.end(),
                       [&](const Running& r) { return r.name == name; });
}

Vector3 Animator::Current(TweenProperty p) const {
    GameObject* o = Owner();
    switch (p) {
        case TweenProperty::POSITION:
            return o->LocalPosition();
        case TweenProperty::SCALE:
            return o->LocalScale();
        case TweenProperty::ROTATION:
            return {o->LocalRotation(), 0, 0};
        case TweenProperty::ALPHA: {
            auto* g = o->GetComponent<AlphaGroup>();
            // An object without a group counts as fully opaque; reading does not add one, unlike
            // Apply.
            return {g != nullptr ? g->alpha : 1.0f, 0, 0};
        }
    }
    return {};
}

void Animator::Apply(TweenProperty p, Vector3 v) {
    GameObject* o = Owner();
    switch (p) {
        case TweenProperty::POSITION:
            o->SetLocalPosition(v);
            break;
        case TweenProperty::SCALE:
            o->SetLocalScale(v);
            break;
        case TweenProperty::ROTATION:
            o->SetLocalRotation(v.x);
            break;
        case TweenProperty::ALPHA: {
            auto* g = o->GetComponent<AlphaGroup>();
            if (g == nullptr) {
                g = &o->AddComponent<AlphaGroup>();
            }
            // Easings that overshoot would otherwise push alpha outside 0..1.
            g->alpha = std::clamp(v.x, 0.0f, 1.0f);
            break;
        }
    }
}

void Animator::SetTrigger(std::string_view name, std::function<void()> done) {
    auto it = std::find_if(triggers_.begin(), triggers_.end(),
                           [&](const TweenTrigger& t) { return t.name == name; });
    if (it == triggers_.end()) {
        Debug::LogWarning("Animator on '" + Owner()->Name() + "' has no trigger '" +
                          std::string(name) + "'");
        if (done) {
            done();
        }
        return;
    }
    // Removes the earlier run before the new one is added, so a name has at most one running
    // entry.
    ResetTrigger(name);
    Running r{it->name, {}, it->unscaledTime, 0.0f, std::move(done)};
    for (const Tween& tw : it->tracks) {
        // Read now, even for a delayed track: if the object moves during the delay, the track
        // still starts from the value it had at firing. A relative track from 5 with `to` 3 ends
        // at 8.
        Vector3 start = tw.fromCurrent ? Current(tw.property) : tw.from;
        Vector3 end = tw.relative ? start + tw.to : tw.to;
        r.tracks.push_back({tw, start, end});
        // Tracks without a delay take their start value at once, so nothing jumps for a frame.
        if (tw.delay <= 0.0f) {
            Apply(tw.property, start);
        }
    }
    running_.push_back(std::move(r));
}

void Animator::ResetTrigger(std::string_view name) {
    running_.erase(std::remove_if(running_.begin(), running_.end(),
                                  [&](const Running& r) { return r.name == name; }),
                   running_.end());
}

void Animator::Advance(float scaledDt, float unscaledDt) {
    // Holds callbacks until the loop is over, because one that fires a trigger changes `running_`
    // and would invalidate `r` and the index.
    std::vector<std::function<void()>> finished;
    for (size_t i = 0; i < running_.size();) {
        Running& r = running_[i];
        r.elapsed += r.unscaledTime ? unscaledDt : scaledDt;
        // Stays true for a trigger without tracks, which therefore finishes on its first advance.
        bool all = true;
        for (const Track& t : r.tracks) {
            float local = r.elapsed - t.tween.delay;
            if (local < 0.0f) {
                all = false;
                continue;
            }
            // A zero duration jumps to the end once the delay has passed. With delay 0.1 and
            // duration 0.3, 0.25 elapsed gives k = 0.15 / 0.3 = 0.5, which OUT_QUAD eases to 0.75.
            float k = t.tween.duration > 0.0f ? local / t.tween.duration : 1.0f;
            if (k < 1.0f) {
                all = false;
            }
            float e = Evaluate(t.tween.ease, k);
            // A track that ends early keeps writing its end value until the trigger's last track
            // is done, overriding other changes to that property meanwhile.
            Apply(t.tween.property, t.start + (t.end - t.start) * e);
        }
        if (all) {
            finished.push_back(std::move(r.done));
            // The next entry slides into slot i, so the index is not advanced here.
            running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Callbacks run after the bookkeeping: they may fire triggers again.
    for (auto& f : finished) {
        if (f) {
            f();
        }
    }
}

void Animator::Update() {
    Advance(Time::DeltaTime(), Time::UnscaledDeltaTime());
}

}  // namespace engine
