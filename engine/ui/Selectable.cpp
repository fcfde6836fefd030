/*
 * Tints pressable elements by state, passes clicks and value changes to listeners, and runs a
 * button's idle animation. ApplyTint works from a color saved once, before the first tint. A press
 * sets a flag that the release turns into a click. An idle preset must be named and loaded before
 * its loop can start; StopIdle then puts back the pose that RestartIdle saved. A slider turns a
 * pointer position into a value, which SetValue stores and shows before it notifies.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/render/AlphaGroup.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/UIElement.h"

namespace engine::ui {
namespace {

constexpr float TWO_PI = 6.2831853f;

struct NamedPreset {
    const char* category;
    const char* name;
    IdlePreset preset;
};
// The numbers are amplitude and period, so "Scale"/"Normal" swells to 1.06 times the rest scale
// 0.6 seconds into its 1.2 second period.
constexpr NamedPreset PRESETS[] = {
    {"Scale", "Normal", {IdlePreset::Property::SCALE, 0.06f, 1.2f}},
    {"Scale", "Soft", {IdlePreset::Property::SCALE, 0.03f, 1.6f}},
    {"Scale", "Strong", {IdlePreset::Property::SCALE, 0.12f, 0.9f}},
    {"Fade", "Normal", {IdlePreset::Property::ALPHA, 0.35f, 1.4f}},
    {"Rotate", "Wobble", {IdlePreset::Property::ROTATION, 4.0f, 0.8f}},
};

}  // namespace

// ---- selectable ----

void Selectable::Awake() {
    if (UIGraphic* g = Target(); g != nullptr && !baseKnown_) {
        baseColor_ = g->color;
        baseKnown_ = true;
    }
    ApplyTint();
}

UIGraphic* Selectable::Target() const {
    return Owner() != nullptr ? Owner()->GetComponent<UIImage>() : nullptr;
}

void Selectable::SetInteractable(bool interactable) {
    // May run before Awake, so the color is saved here too; whichever comes first reads the
    // graphic before a tint is written to it. Reading later could take a dimmed color for the
    // base.
    if (UIGraphic* g = Target(); g != nullptr && !baseKnown_) {
        baseColor_ = g->color;
        baseKnown_ = true;
    }
    interactable_ = interactable;
    if (!interactable) {
        pressed_ = false;
    }
    ApplyTint();
}

void Selectable::ApplyTint() {
    UIGraphic* g = Target();
    if (g == nullptr || !baseKnown_) {
        return;
    }
    // Starting from the base each time keeps tints from piling up: a second press still gives 0.82
    // of the color, not 0.67. Not interactable wins over pressed.
    Color c = baseColor_;
    if (!interactable_) {
        c = {c.r * 0.5f, c.g * 0.5f, c.b * 0.55f, c.a * 0.8f};
    } else if (pressed_) {
        c = {c.r * 0.82f, c.g * 0.82f, c.b * 0.82f, c.a};
    }
    g->color = c;
}

bool Selectable::Hidden() const {
    return !Owner()->ActiveSelf();
}

void Selectable::SetHidden(bool hidden) {
    Owner()->SetActive(!hidden);
}

const IdlePreset* IdlePresets::Find(std::string_view category, std::string_view name) {
    for (const auto& p : PRESETS) {
        if (category == p.category && name == p.name) {
            return &p.preset;
        }
    }
    return nullptr;
}

// ---- button ----

ListenerId Button::AddClickListener(std::function<void()> listener) {
    // Ids count on after listeners are cleared, so an old id does not remove a newer listener.
    ListenerId id = nextId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void Button::RemoveClickListener(ListenerId id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [id](const Listener& l) { return l.id == id; }),
                     listeners_.end());
}

void Button::RemoveAllClickListeners() {
    listeners_.clear();
}

ListenerId Button::SetClickListener(std::function<void()> listener) {
    listeners_.clear();
    return AddClickListener(std::move(listener));
}

void Button::Click() {
    if (!Interactable() || Owner() == nullptr || !Owner()->ActiveInHierarchy() ||
        IsDestroyPending()) {
        return;
    }
    // Listeners may add or remove listeners (or destroy the button): call a copy.
    auto copy = listeners_;
    // A listener removed by an earlier one still runs in this click, and one added waits for the
    // next.
    for (auto& l : copy) {
        if (l.fn) {
            l.fn();
        }
    }
}

void Button::PointerDown(Vector2) {
    if (Interactable()) {
        pressed_ = true;
        ApplyTint();
    }
}

void Button::PointerUp(Vector2, bool inside) {
    // The flag is read before it is cleared, and the pressed tint is gone before listeners run. A
    // click needs both a press that began here and a release inside.
    bool was = pressed_;
    pressed_ = false;
    ApplyTint();
    if (was && inside) {
        Click();
    }
}

void Button::Select() {
    selected_ = true;
    StopIdle();
}

void Button::Deselect() {
    selected_ = false;
    RestartIdle();
}

bool Button::SetIdlePreset(std::string_view category, std::string_view name) {
    if (IdlePresets::Find(category, name) == nullptr) {
        return false;
    }
    // Only the names change here. A running animation goes on with the old preset_, and a new
    // start is refused until LoadIdlePreset copies the new one.
    idleCategory_ = std::string(category);
    idleName_ = std::string(name);
    presetLoaded_ = false;
    return true;
}

bool Button::LoadIdlePreset() {
    const IdlePreset* p = IdlePresets::Find(idleCategory_, idleName_);
    if (p == nullptr) {
        return false;
    }
    // Must come before preset_ is replaced, since StopIdle reads the old property to know whether
    // scale, rotation or alpha has to be put back.
    StopIdle();
    preset_ = *p;
    presetLoaded_ = true;
    return true;
}

void Button::SetIdleLoop(bool loop) {
    idleLoop_ = loop;
    if (!loop) {
        StopIdle();
    } else if (!idleRunning_ && !selected_) {
        RestartIdle();
    }
}

void Button::RestartIdle() {
    // Stopping first restores the rest pose, so the values saved below are not taken mid-pulse;
    // otherwise a scale of 1.06 could become the new rest and grow with each restart.
    StopIdle();
    if (!idleLoop_ || !presetLoaded_ || selected_ || Owner() == nullptr) {
        return;
    }
    restScale_ = Owner()->LocalScale();
    restRotation_ = Owner()->LocalRotation();
    idleTime_ = 0.0f;
    idleRunning_ = true;
}

void Button::StopIdle() {
    if (!idleRunning_) {
        return;
    }
    idleRunning_ = false;
    GameObject* o = Owner();
    switch (preset_.property) {
        case IdlePreset::Property::SCALE:
            o->SetLocalScale(restScale_);
            break;
        case IdlePreset::Property::ROTATION:
            o->SetLocalRotation(restRotation_);
            break;
        case IdlePreset::Property::ALPHA:
            if (auto* g = o->GetComponent<AlphaGroup>()) {
                g->alpha = 1.0f;
            }
            break;
    }
}

void Button::Update() {
    if (!idleRunning_) {
        return;
    }
    // Unscaled time keeps the animation going while the game's time scale is zero.
    idleTime_ += Time::UnscaledDeltaTime();
    // 0 → 1 → 0 over one period, eased at both ends.
    float wave = 0.5f - 0.5f * std::cos(TWO_PI * idleTime_ / std::max(0.05f, preset_.period));
    GameObject* o = Owner();
    switch (preset_.property) {
        case IdlePreset::Property::SCALE:
            o->SetLocalScale(restScale_ * (1.0f + preset_.amplitude * wave));
            break;
        case IdlePreset::Property::ROTATION:
            // A plain sine swings to both sides of rest, where wave would lean one way: "Wobble"
            // is 4 degrees off at 0.2 seconds and 4 the other way at 0.6.
            o->SetLocalRotation(restRotation_ +
                                preset_.amplitude * std::sin(TWO_PI * idleTime_ / preset_.period));
            break;
        case IdlePreset::Property::ALPHA: {
            auto* g = o->GetComponent<AlphaGroup>();
            if (g == nullptr) {
                g = &o->AddComponent<AlphaGroup>();
            }
            g->alpha = 1.0f - preset_.amplitude * wave;
            break;
        }
    }
}

void Button::OnDisable() {
    pressed_ = false;
    ApplyTint();
}

// ---- slider ----

void Slider::Awake() {
    Selectable::Awake();
    ShowValue();
}

float Slider::NormalizedValue() const {
    return maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0.0f;
}

void Slider::SetValueWithoutNotify(float v) {
    // NaN would pass through std::clamp and be stored; the old value is kept instead.
    if (!std::isfinite(v)) {
        return;
    }
    // std::clamp needs its lower bound first, so the two limits are put in order in case minValue
    // is above maxValue.
    v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (wholeNumbers) {
        v = std::round(v);
    }
    value_ = v;
    ShowValue();
}

void Slider::SetValue(float v) {
    float before = value_;
    SetValueWithoutNotify(v);
    // Compares what was stored, not what was asked: with wholeNumbers, 3.2 on a slider at 3 stays
    // silent.
    if (value_ != before) {
        auto copy = listeners_;
        for (auto& l : copy) {
            l.fn(value_);
        }
    }
}

ListenerId Slider::AddValueChangedListener(std::function<void(float)> listener) {
    ListenerId id = nextId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void Slider::RemoveValueChangedListener(ListenerId id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [id](const Listener& l) { return l.id == id; }),
                     listeners_.end());
}

void Slider::RemoveAllValueChangedListeners() {
    listeners_.clear();
}

void Slider::ShowValue() {
    GameObject* o = Owner();
    if (o == nullptr) {
        return;
    }
    float t = NormalizedValue();
    if (GameObject* fill = o->FindChild("Fill")) {
        if (auto* img = fill->GetComponent<UIImage>()) {
            img->fillAmount = t;
        }
    }
    if (GameObject* handle = o->FindChild("Handle")) {
        if (auto* el = UIElement::Of(handle)) {
            el->anchorMin.x = el->anchorMax.x = t;
            el->ApplyLayout();
        }
    }
}

void Slider::FromPointer(Vector2 at) {
    auto* el = UIElement::Of(Owner());
    if (el == nullptr || !Interactable()) {
        return;
    }
    ScreenRect r = el->GetScreenRect();
    if (r.w <= 0) {
        return;
    }
    // On a track at x 100 and 200 wide, a pointer at 150 gives 0.25, which is 2.5 in a range of 0
    // to 10, or 3 with wholeNumbers. A pointer beyond either end gives that end's value.
    float t = std::clamp((at.x - r.x) / r.w, 0.0f, 1.0f);
    SetValue(minValue + t * (maxValue - minValue));
}

void Slider::PointerDown(Vector2 at) {
    FromPointer(at);
}

void Slider::PointerDrag(Vector2 at) {
    FromPointer(at);
}

}  // namespace engine::ui
