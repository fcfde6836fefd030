/*
 * Moves a view through its states HIDDEN, SHOWING, SHOWN and HIDING, and keeps the owner object's
 * active flag and its transition in step with them. Awake records the rest pose the transitions
 * work from; Show and Hide set the state, then start a transition that Update advances and whose
 * end calls FinishShow or FinishHide. Fire reports each change, running the layout's actions
 * before the listeners. Both can call back into the view, so code that goes on after a callback
 * checks the state again first.
 */
#include "engine/ui/View.h"

#include <algorithm>

#include "engine/render/AlphaGroup.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/Actions.h"
#include "engine/ui/UIElement.h"

namespace engine::ui {
namespace {

const char* TransitionName(const TransitionSpec& t) {
    switch (t.type) {
        case TransitionSpec::Type::NONE:
            return "none";
        case TransitionSpec::Type::FADE:
            return "fade";
        case TransitionSpec::Type::SCALE:
            return "scale";
        case TransitionSpec::Type::SLIDE:
            // The horizontal part wins: a direction of (-1, 1) is "slideLeft". The vertical part
            // counts only when x is exactly 0, and (0, 0) comes out as "slideDown".
            if (t.direction.x < 0) {
                return "slideLeft";
            }
            if (t.direction.x > 0) {
                return "slideRight";
            }
            return t.direction.y > 0 ? "slideUp" : "slideDown";
    }
    return "none";
}

// Null when the object has no UI element or the element has no description; Show and Hide then
// fall back to a default TransitionSpec.
const ElementSpec* SpecOf(const GameObject* o) {
    const UIElement* el = UIElement::Of(o);
    return el != nullptr ? el->desc : nullptr;
}

}  // namespace

void View::Awake() {
    GameObject* o = Owner();
    restPosition_ = o->LocalPosition();
    restScale_ = o->LocalScale();
    if (auto* g = o->GetComponent<AlphaGroup>()) {
        restAlpha_ = g->alpha;
    }
    // This can also run inside Show, when SetActive wakes the object for the first time. The state
    // becomes SHOWN here for a moment, and Show then sets it to SHOWING, so that assignment has to
    // stay after SetActive.
    if (o->ActiveInHierarchy() && state_ == State::HIDDEN) {
        state_ = State::SHOWN;  // visible from the start
    }
}

View::ListenerId View::AddListener(Callback when, std::function<void()> listener) {
    ListenerId id = nextId_++;
    listeners_.push_back({id, when, std::move(listener)});
    return id;
}

// An id that matches no listener leaves the list as it is.
void View::RemoveListener(ListenerId id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [id](const Listener& l) { return l.id == id; }),
                     listeners_.end());
}

void View::Fire(Callback when) {
    const auto* el = UIElement::Of(Owner());
    if (el != nullptr && el->desc != nullptr && el->layout) {
        const ActionList& list = when == Callback::SHOWN           ? el->desc->onShown
                                 : when == Callback::SHOW_FINISHED ? el->desc->onShowFinished
                                                                   : el->desc->onHidden;
        Actions::Run(el->layout, list, {Handle<GameObject>(Owner()), std::nullopt});
    }
    // The loop runs over a copy because a listener may add or remove listeners. One removed during
    // the loop is still called this time; one added waits for the next Fire.
    auto copy = listeners_;
    for (auto& l : copy) {
        if (l.when == when && l.fn) {
            l.fn();
        }
    }
}

void View::Show(const TransitionSpec* transition) {
    if (state_ == State::SHOWN || state_ == State::SHOWING) {
        return;
    }
    GameObject* o = Owner();
    const ElementSpec* desc = SpecOf(o);
    TransitionSpec t = transition != nullptr ? *transition
                       : desc != nullptr     ? desc->showTransition
                                             : TransitionSpec{};
    // Read before the state is overwritten. An interrupted hide can leave the object partway
    // through its motion or fade, so it is put back to its rest pose before the show transition
    // starts.
    bool wasHiding = state_ == State::HIDING;
    transition_.Cancel();
    if (!o->ActiveSelf()) {
        o->SetActive(true);  // wakes the view (and its rest pose) the first time
    }
    if (wasHiding) {
        Transition::Rest(o, restPosition_, restScale_, restAlpha_);
    }
    state_ = State::SHOWING;
    if (EventLog::Enabled()) {
        EventLog::Write("view", ViewName(),
                        {{"state", "shown"}, {"transition", TransitionName(t)}});
    }
    Fire(Callback::SHOWN);
    // If a listener called Hide, the state is now HIDING and transition_ belongs to that hide;
    // starting the show here would take it over.
    if (state_ != State::SHOWING) {
        return;  // a listener hid it again
    }
    // The completion holds a handle instead of "this", so it does nothing if the view is gone by
    // then.
    Handle<View> self(this);
    transition_.Start(o, t, true, restPosition_, restScale_, restAlpha_, [self] {
        if (View* v = self.Get()) {
            v->FinishShow();
        }
    });
}

void View::FinishShow() {
    if (state_ != State::SHOWING) {
        return;
    }
    state_ = State::SHOWN;
    Fire(Callback::SHOW_FINISHED);
}

void View::Hide(const TransitionSpec* transition) {
    // A view still in SHOWING passes this check. Its show transition is cancelled, and
    // SHOW_FINISHED is not fired for that show.
    if (state_ == State::HIDDEN || state_ == State::HIDING) {
        return;
    }
    GameObject* o = Owner();
    const ElementSpec* desc = SpecOf(o);
    TransitionSpec t = transition != nullptr ? *transition
                       : desc != nullptr     ? desc->hideTransition
                                             : TransitionSpec{};
    transition_.Cancel();
    state_ = State::HIDING;
    if (EventLog::Enabled()) {
        EventLog::Write("view", ViewName(),
                        {{"state", "hidden"}, {"transition", TransitionName(t)}});
    }
    Handle<View> self(this);
    transition_.Start(o, t, false, restPosition_, restScale_, restAlpha_, [self] {
        if (View* v = self.Get()) {
            v->FinishHide();
        }
    });
}

void View::FinishHide() {
    if (state_ != State::HIDING) {
        return;
    }
    state_ = State::HIDDEN;
    GameObject* o = Owner();
    // The object is made inactive before its pose is restored, so it does not appear at full size
    // and alpha for a moment. The callback comes last, when a listener can already call Show again
    // from a settled HIDDEN state.
    o->SetActive(false);
    Transition::Rest(o, restPosition_, restScale_, restAlpha_);
    Fire(Callback::HIDDEN);
}

void View::AnnounceInitial() {
    if (state_ != State::SHOWN) {
        return;
    }
    if (EventLog::Enabled()) {
        EventLog::Write("view", ViewName(), {{"state", "shown"}, {"transition", "none"}});
    }
    Fire(Callback::SHOWN);
    // A listener of SHOWN may have hidden the view; SHOW_FINISHED is then left out.
    if (state_ == State::SHOWN) {
        Fire(Callback::SHOW_FINISHED);
    }
}

bool View::HandleBack() {
    const ElementSpec* desc = SpecOf(Owner());
    // A view on its way out does not take the press. A non-null description also means that the
    // UIElement used below exists.
    if (desc == nullptr || desc->onBack.empty() || !IsShown()) {
        return false;
    }
    Actions::Run(UIElement::Of(Owner())->layout, desc->onBack,
                 {Handle<GameObject>(Owner()), std::nullopt});
    return true;
}

void View::Update() {
    if (transition_.Running()) {
        // Unscaled time keeps transitions moving while the game's time is slowed or stopped.
        transition_.Advance(Time::UnscaledDeltaTime());
    }
}

}  // namespace engine::ui
