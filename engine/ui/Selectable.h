#pragma once
// Things a player presses: buttons and sliders. A selectable that is not interactable ignores
// presses and is drawn dimmed. Buttons have click listeners (added, removed, replaced), a
// selected state, and an idle animation from a library of presets (category and name, such
// as "Scale"/"Normal": a gentle repeating pulse) that loops while the button is not selected;
// selecting and deselecting restarts it. Sliders report every change of their value.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/Math.h"

namespace engine::ui {

using ListenerId = uint32_t;

class Selectable : public Component {
  public:
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable);
    // Hidden: the object is inactive (neither drawn nor pressed).
    bool Hidden() const;
    void SetHidden(bool hidden);

    // Pointer handling, called by the UI system.
    virtual void PointerDown(Vector2 /*at*/) {}
    virtual void PointerDrag(Vector2 /*at*/) {}
    virtual void PointerUp(Vector2 /*at*/, bool /*inside*/) {}

    void Awake() override;

  protected:
    // The graphic tinted by the state (the object's own image), or null.
    UIGraphic* Target() const;
    void ApplyTint();
    bool pressed_ = false;
    bool selected_ = false;

  private:
    bool interactable_ = true;
    Color baseColor_ = Color::White();
    bool baseKnown_ = false;
};

// An idle animation preset: a repeating change of scale, alpha or rotation.
struct IdlePreset {
    enum class Property : uint8_t { SCALE, ALPHA, ROTATION };
    Property property = Property::SCALE;
    float amplitude = 0.06f;  // scale: fraction; alpha: drop; rotation: degrees
    float period = 1.2f;      // seconds, real time
};

class IdlePresets {
  public:
    // "Scale": "Normal", "Soft", "Strong"; "Fade": "Normal"; "Rotate": "Wobble".
    static const IdlePreset* Find(std::string_view category, std::string_view name);
};

class Button : public Selectable {
  public:
    ListenerId AddClickListener(std::function<void()> listener);
    void RemoveClickListener(ListenerId id);
    void RemoveAllClickListeners();
    // Replaces every listener by this one.
    ListenerId SetClickListener(std::function<void()> listener);
    size_t ClickListenerCount() const { return listeners_.size(); }
    // A click as the player makes it: nothing when not interactable, hidden or inactive.
    void Click();

    void Select();
    void Deselect();
    bool IsSelected() const { return selected_; }

    // The idle animation: pick a preset, load it, switch its loop on or off.
    bool SetIdlePreset(std::string_view category, std::string_view name);
    bool LoadIdlePreset();
    void SetIdleLoop(bool loop);
    bool IdleLoop() const { return idleLoop_; }
    bool IdleAnimating() const { return idleRunning_; }
    std::string IdlePresetName() const { return idleCategory_ + "/" + idleName_; }

    void PointerDown(Vector2 at) override;
    void PointerUp(Vector2 at, bool inside) override;
    void Update() override;
    void OnDisable() override;

  private:
    void RestartIdle();
    void StopIdle();
    struct Listener {
        ListenerId id;
        std::function<void()> fn;
    };
    std::vector<Listener> listeners_;
    ListenerId nextId_ = 1;
    std::string idleCategory_, idleName_;
    IdlePreset preset_;
    bool presetLoaded_ = false;
    bool idleLoop_ = false;
    bool idleRunning_ = false;
    float idleTime_ = 0.0f;
    Vector3 restScale_{1, 1, 1};
    float restRotation_ = 0.0f;
};

class Slider : public Selectable {
  public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;

    float Value() const { return value_; }
    // Clamped (and rounded for whole numbers); listeners hear of a change.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float NormalizedValue() const;

    ListenerId AddValueChangedListener(std::function<void(float)> listener);
    void RemoveValueChangedListener(ListenerId id);
    void RemoveAllValueChangedListeners();

    void PointerDown(Vector2 at) override;
    void PointerDrag(Vector2 at) override;
    void Awake() override;

  private:
    void FromPointer(Vector2 at);
    void ShowValue();
    float value_ = 0.0f;
    struct Listener {
        ListenerId id;
        std::function<void(float)> fn;
    };
    std::vector<Listener> listeners_;
    ListenerId nextId_ = 1;
};

}  // namespace engine::ui
