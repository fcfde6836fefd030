#pragma once
// A view: a part of a scene's UI that the layout shows and hides in reaction to UI events,
// with a transition. Game code does not show or hide views; it listens: "view shown" is
// reported as soon as the view is visible (so its components can fill it before it appears),
// "show finished" once its transition has ended, "hidden" once it is gone.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Transition.h"

namespace engine::ui {

class View : public Component {
  public:
    enum class State : uint8_t { HIDDEN, SHOWING, SHOWN, HIDING };
    enum class Callback : uint8_t { SHOWN, SHOW_FINISHED, HIDDEN };

    const std::string& ViewName() const { return Owner()->Name(); }
    State GetState() const { return state_; }
    // Visible, or on its way in.
    bool IsShown() const { return state_ == State::SHOWING || state_ == State::SHOWN; }

    using ListenerId = uint32_t;
    ListenerId AddListener(Callback when, std::function<void()> listener);
    void RemoveListener(ListenerId id);

    // Used by the layout: a transition of null uses the view's own.
    void Show(const TransitionSpec* transition = nullptr);
    void Hide(const TransitionSpec* transition = nullptr);
    // Runs the "shown" callbacks of a view that is visible from the start.
    void AnnounceInitial();
    // Whether a back press was taken (the view has an "onBack").
    bool HandleBack();

    void Awake() override;
    void Update() override;

  private:
    void Fire(Callback when);
    void FinishShow();
    void FinishHide();
    State state_ = State::HIDDEN;
    Transition transition_;
    Vector3 restPosition_{};
    Vector3 restScale_{1, 1, 1};
    float restAlpha_ = 1.0f;
    struct Listener {
        ListenerId id;
        Callback when;
        std::function<void()> fn;
    };
    std::vector<Listener> listeners_;
    ListenerId nextId_ = 1;
};

}  // namespace engine::ui
