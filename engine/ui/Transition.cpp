/*
 * Moves an object between its rest pose and an away pose, driven by the time its caller passes in.
 * Start stores the rest values and shows the first pose; each Advance turns elapsed time into an
 * eased progress for Apply, and the last one calls done. An out transition stays in its end pose;
 * Rest puts the object back.
 */
#include "engine/ui/Transition.h"

#include <algorithm>

#include "engine/render/AlphaGroup.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GameObject.h"

namespace engine::ui {
namespace {

void SetAlpha(GameObject* o, float alpha) {
    auto* g = o->GetComponent<AlphaGroup>();
    if (g == nullptr) {
        // Having no group already means full alpha, so none is added for it.
        if (alpha >= 1.0f) {
            return;
        }
        g = &o->AddComponent<AlphaGroup>();
    }
    g->alpha = std::clamp(alpha, 0.0f, 1.0f);
}

}  // namespace

void Transition::Start(GameObject* object, const TransitionSpec& desc, bool in,
                       Vector3 restPosition, Vector3 restScale, float restAlpha,
                       std::function<void()> done) {
    object_ = object;
    spec_ = desc;
    in_ = in;
    rest_ = restPosition;
    restScale_ = restScale;
    restAlpha_ = restAlpha;
    elapsed_ = 0.0f;
    done_ = std::move(done);
    running_ = true;
    if (spec_.type == TransitionSpec::Type::NONE || spec_.duration <= 0.0f) {
        // Finishes at once: done runs inside Start, before the caller gets control back.
        Advance(0.0f);
        return;
    }
    Apply(0.0f);
}

void Transition::Apply(float e) {
    GameObject* o = object_.Get();
    if (o == nullptr) {
        return;
    }
    // `p` is how far the object is from its rest pose: 1 away, 0 at rest.
    float p = in_ ? 1.0f - e : e;
    switch (spec_.type) {
        case TransitionSpec::Type::NONE:
            break;
        case TransitionSpec::Type::FADE:
            SetAlpha(o, restAlpha_ * (1.0f - p));
            break;
        case TransitionSpec::Type::SCALE: {
            // Going in, e = 0.5 gives a scale of 0.875 with the alpha already at its rest value.
            // Going out, the scale ends at 0.9.
            float s = in_ ? 0.75f + 0.25f * e : 1.0f - 0.1f * e;
            o->SetLocalScale(restScale_ * s);
            SetAlpha(o, restAlpha_ * (in_ ? std::min(1.0f, e * 2.0f) : 1.0f - e));
            break;
        }
        case TransitionSpec::Type::SLIDE: {
            // In: from the side opposite to the motion; out: on in the same direction.
            Vector2 d = spec_.direction;
            Vector3 offset{d.x * SCREEN_WIDTH, d.y * SCREEN_HEIGHT, 0.0f};
            // With direction (1, 0) an object comes in from rest x minus one screen width, and
            // goes out to rest x plus one.
            o->SetLocalPosition(in_ ? rest_ - offset * p : rest_ + offset * p);
            break;
        }
    }
}

void Transition::Advance(float dt) {
    if (!running_) {
        return;
    }
    elapsed_ += dt;
    float t = spec_.duration > 0.0f ? std::clamp(elapsed_ / spec_.duration, 0.0f, 1.0f) : 1.0f;
    bool finished = t >= 1.0f || spec_.type == TransitionSpec::Type::NONE;
    Apply(finished ? 1.0f : Evaluate(spec_.ease, t));
    if (finished) {
        // Cleared, and done_ emptied, before the call, so that done may start this transition
        // again without losing its new state.
        running_ = false;
        if (in_) {
            Rest(object_.Get(), rest_, restScale_, restAlpha_);
        }
        auto done = std::move(done_);
        done_ = nullptr;
        if (done) {
            done();
        }
    }
}

void Transition::Rest(GameObject* o, Vector3 restPosition, Vector3 restScale, float restAlpha) {
    if (o == nullptr) {
        return;
    }
    o->SetLocalPosition(restPosition);
    o->SetLocalScale(restScale);
    if (auto* g = o->GetComponent<AlphaGroup>()) {
        g->alpha = restAlpha;
    }
}

}  // namespace engine::ui
