#include "engine/ui/UISystem.h"

#include <algorithm>
#include <vector>

#include "engine/io/Log.h"
#include "engine/render/AlphaGroup.h"
#include "engine/render/UI.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Input.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Popup.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/UILayout.h"

namespace engine::ui {
namespace {

bool g_backEnabled = true;

Handle<UISystem>& SystemHandle() {
    static Handle<UISystem> handle;
    return handle;
}

struct Hit {
    GameObject* object = nullptr;
};

// Walks a canvas in drawing order; the last target containing the point is the one on top.
void Walk(GameObject* o, Vector2 p, float alpha, bool clipped, ScreenRect clip, Hit& hit) {
    if (!o->ActiveInHierarchy()) {
        return;
    }
    for (const auto& c : o->Components()) {
        if (!c->Enabled()) {
            continue;
        }
        if (auto* g = dynamic_cast<AlphaGroup*>(c.get())) {
            alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
        } else if (auto* m = dynamic_cast<UIClipRect*>(c.get())) {
            clip = clipped ? clip.Intersect(m->Rect()) : m->Rect();
            clipped = true;
        }
    }
    if (alpha <= 0.0f) {
        return;
    }
    if (const auto* popup = o->GetComponent<Popup>(); popup != nullptr && popup->IsClosed()) {
        return;  // on its way out: it takes no more presses
    }
    if (auto* el = o->GetComponent<UIElement>(); el != nullptr && el->raycastTarget) {
        if (el->GetScreenRect().Contains(p) && (!clipped || clip.Contains(p))) {
            hit.object = o;
        }
    }
    for (size_t i = 0; i < o->ChildCount(); ++i) {
        Walk(o->GetChild(i), p, alpha, clipped, clip, hit);
    }
}

void CollectCanvases(GameObject* o, std::vector<UICanvas*>& out) {
    if (!o->ActiveInHierarchy()) {
        return;
    }
    if (auto* c = o->GetComponent<UICanvas>(); c != nullptr && c->Enabled()) {
        out.push_back(c);
        return;  // a canvas inside it is drawn as part of it
    }
    for (size_t i = 0; i < o->ChildCount(); ++i) {
        CollectCanvases(o->GetChild(i), out);
    }
}

}  // namespace

void BackButton::SetEnabled(bool enabled) {
    g_backEnabled = enabled;
}

bool BackButton::IsEnabled() {
    return g_backEnabled;
}

void BackButton::Press() {
    if (!g_backEnabled) {
        if (EventLog::Enabled()) {
            EventLog::Write("back", "back", {{"handled", false}, {"disabled", true}});
        }
        return;
    }
    bool handled = false;
    if (Popup* top = PopupManager::Top()) {
        if (top->closeOnBack) {
            top->Close();
        }
        handled = true;  // a popup keeps the back press from what lies below it
    } else if (UILayout* layout = UILayout::Current()) {
        handled = layout->HandleBack();
    }
    if (EventLog::Enabled()) {
        EventLog::Write("back", "back", {{"handled", handled}});
    }
}

UISystem& UISystem::Ensure() {
    if (UISystem* s = SystemHandle().Get()) {
        return *s;
    }
    GameObject* o = GameObject::Create("UISystem");
    SceneManager::DontDestroyOnLoad(o);
    auto& s = o->AddComponent<UISystem>();
    SystemHandle() = &s;
    return s;
}

std::vector<UICanvas*> UISystem::CanvasesInDrawOrder() {
    Engine& e = Engine::Get();
    std::vector<UICanvas*> canvases;
    for (Scene* scene : {&e.ActiveScene(), &e.PersistentScene()}) {
        for (const auto& root : scene->Roots()) {
            CollectCanvases(root.get(), canvases);
        }
    }
    std::stable_sort(canvases.begin(), canvases.end(), [](const UICanvas* a, const UICanvas* b) {
        return a->sortingLayer != b->sortingLayer ? a->sortingLayer < b->sortingLayer
                                                  : a->sortingOrder < b->sortingOrder;
    });
    return canvases;
}

GameObject* UISystem::HitTest(Vector2 p) {
    Hit hit;
    for (UICanvas* c : CanvasesInDrawOrder()) {
        GameObject* o = c->Owner();
        float alpha = o->Parent() != nullptr ? AlphaGroup::Effective(o->Parent()) : 1.0f;
        Walk(o, p, alpha, false, {}, hit);
    }
    return hit.object;
}

void UISystem::PointerDown(Vector2 at) {
    pointerHeld_ = true;
    pressed_ = nullptr;
    GameObject* hit = HitTest(at);
    if (hit == nullptr) {
        return;
    }
    if (auto* s = hit->GetComponent<Selectable>(); s != nullptr && s->Interactable()) {
        pressed_ = s;
        s->PointerDown(at);
    }
}

void UISystem::PointerUp(Vector2 at) {
    pointerHeld_ = false;
    Selectable* s = pressed_.Get();
    pressed_ = nullptr;
    if (s == nullptr) {
        return;
    }
    bool inside = false;
    if (auto* el = UIElement::Of(s->Owner())) {
        inside = el->GetScreenRect().Contains(at) && HitTest(at) == s->Owner();
    }
    s->PointerUp(at, inside);
}

void UISystem::Update() {
    if (Input::BackPressed()) {
        BackButton::Press();
    }
    // The first finger, else the mouse's primary button.
    const auto& touches = Input::Touches();
    if (!touches.empty() || fingerId_ >= 0) {
        const Touch* t = nullptr;
        for (const Touch& touch : touches) {
            if (fingerId_ < 0 ? touch.phase == TouchPhase::BEGAN : touch.fingerId == fingerId_) {
                t = &touch;
                break;
            }
        }
        if (t == nullptr) {
            if (fingerId_ >= 0 && touches.empty()) {
                fingerId_ = -1;  // the finger went without an end
                pressed_ = nullptr;
                pointerHeld_ = false;
            }
            return;
        }
        if (t->phase == TouchPhase::BEGAN && fingerId_ < 0) {
            fingerId_ = t->fingerId;
            PointerDown(t->position);
        } else if (t->phase == TouchPhase::ENDED || t->phase == TouchPhase::CANCELED) {
            fingerId_ = -1;
            if (t->phase == TouchPhase::ENDED) {
                PointerUp(t->position);
            } else {
                pressed_ = nullptr;
                pointerHeld_ = false;
            }
        } else if (Selectable* s = pressed_.Get()) {
            s->PointerDrag(t->position);
        }
        return;
    }
    if (!Input::MousePresent()) {
        return;
    }
    Vector3 m = Input::MousePosition();
    if (Input::GetMouseButtonDown(0)) {
        PointerDown({m.x, m.y});
    }
    if (Input::GetMouseButtonUp(0)) {
        PointerUp({m.x, m.y});
    } else if (pointerHeld_ && Input::GetMouseButton(0)) {
        if (Selectable* s = pressed_.Get()) {
            s->PointerDrag({m.x, m.y});
        }
    }
}

}  // namespace engine::ui
