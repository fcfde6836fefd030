#include "engine/ui/UISystem.h"

#include <algorithm>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/io/Log.h"
#include "engine/render/AlphaGroup.h"
#include "engine/render/RenderModule.h"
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

// What a component can be to the hit test, by its dynamic type: found with dynamic_cast once
// per type, then looked up, so that a press no longer casts every component of every element
// four times over (the casts were most of a hit test). A type's answers never change.
enum HitKind : uint8_t { ALPHA_GROUP = 1, CLIP_RECT = 2, POPUP = 4, ELEMENT = 8 };

uint8_t HitKindOf(const Component& c) {
    static std::vector<std::pair<const std::type_info*, uint8_t>> known;
    const std::type_info* type = &typeid(c);
    for (const auto& [t, kind] : known) {
        if (t == type) {
            return kind;
        }
    }
    const uint8_t kind = (dynamic_cast<const AlphaGroup*>(&c) != nullptr ? ALPHA_GROUP : 0) |
                         (dynamic_cast<const UIClipRect*>(&c) != nullptr ? CLIP_RECT : 0) |
                         (dynamic_cast<const Popup*>(&c) != nullptr ? POPUP : 0) |
                         (dynamic_cast<const UIElement*>(&c) != nullptr ? ELEMENT : 0);
    known.emplace_back(type, kind);
    return kind;
}

// Walks a canvas in drawing order; the last target containing the point is the one on top.
void Walk(GameObject* o, Vector2 p, float alpha, bool clipped, ScreenRect clip, Hit& hit) {
    if (!o->ActiveInHierarchy()) {
        return;
    }
    uint8_t kinds = 0;
    for (const auto& c : o->Components()) {
        const uint8_t kind = HitKindOf(*c);
        kinds |= kind;
        if (!c->Enabled()) {
            continue;
        }
        if ((kind & ALPHA_GROUP) != 0) {
            alpha *= std::clamp(dynamic_cast<AlphaGroup*>(c.get())->alpha, 0.0f, 1.0f);
        } else if ((kind & CLIP_RECT) != 0) {
            const auto* m = dynamic_cast<UIClipRect*>(c.get());
            clip = clipped ? clip.Intersect(m->Rect()) : m->Rect();
            clipped = true;
        }
    }
    if (alpha <= 0.0f) {
        return;
    }
    if ((kinds & POPUP) != 0) {
        if (const auto* popup = o->GetComponent<Popup>(); popup != nullptr && popup->IsClosed()) {
            return;  // on its way out: it takes no more presses
        }
    }
    if ((kinds & ELEMENT) != 0) {
        if (auto* el = o->GetComponent<UIElement>(); el != nullptr && el->raycastTarget) {
            if (el->GetScreenRect().Contains(p) && (!clipped || clip.Contains(p))) {
                hit.object = o;
            }
        }
    }
    for (size_t i = 0; i < o->ChildCount(); ++i) {
        Walk(o->GetChild(i), p, alpha, clipped, clip, hit);
    }
}

// Where a canvas stands in drawing order before sorting: its scene (the active one first), then
// the places of its root and of each object down to it among their siblings. Comparing these
// orders canvases as a walk of both scenes, depth first, meets them.
struct TreePlace {
    UICanvas* canvas;
    std::vector<size_t> path;
};

// The canvas's place, or false when it is not drawn: its object is inactive or it is disabled,
// it is not its object's canvas (the first), it lies inside another enabled canvas (drawn as
// part of that one), or it is in neither scene.
bool PlaceOf(UICanvas* c, Scene& active, Scene& persistent, TreePlace& place) {
    GameObject* o = c->Owner();
    if (!c->IsActiveAndEnabled() || o->GetComponent<UICanvas>() != c) {
        return false;
    }
    place.canvas = c;
    place.path.clear();
    for (; o->Parent() != nullptr; o = o->Parent()) {
        const UICanvas* outer = o->Parent()->GetComponent<UICanvas>();
        if (outer != nullptr && outer->Enabled()) {
            return false;
        }
        place.path.push_back(o->SiblingIndex());
    }
    Scene* scene = o->GetScene();
    if (scene != &active && scene != &persistent) {
        return false;
    }
    const auto& roots = scene->Roots();
    auto root =
        std::find_if(roots.begin(), roots.end(), [&](const auto& r) { return r.get() == o; });
    if (root == roots.end()) {
        return false;
    }
    place.path.push_back(static_cast<size_t>(root - roots.begin()));
    place.path.push_back(scene == &active ? 0 : 1);
    std::reverse(place.path.begin(), place.path.end());
    return true;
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

// Marked to survive scene changes, so one system serves them all; if it is destroyed, the handle
// gives null and the next call makes a new one.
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
    auto* render = e.FindModule<RenderModule>();
    if (render == nullptr) {
        return canvases;  // no canvas was ever enabled
    }
    std::vector<TreePlace> places;
    TreePlace place;
    for (UICanvas* c : render->Canvases()) {
        if (PlaceOf(c, e.ActiveScene(), e.PersistentScene(), place)) {
            places.push_back(place);
        }
    }
    std::sort(places.begin(), places.end(),
              [](const TreePlace& a, const TreePlace& b) { return a.path < b.path; });
    for (const TreePlace& p : places) {
        canvases.push_back(p.canvas);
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
    // Cleared before the call below, so whatever the release sets off finds no press in progress.
    // If the object was destroyed during the press, nothing is called.
    pressed_ = nullptr;
    if (s == nullptr) {
        return;
    }
    bool inside = false;
    if (auto* el = UIElement::Of(s->Owner())) {
        // Both tests must hold: the pointer may have slid off, or something may have come to lie
        // on top since the press.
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
            // With no finger followed, only a touch that begins is taken; afterwards only that
            // finger's touch counts and others are ignored.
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
        // Touch frames end here, so a mouse button reported along with the touch cannot press a
        // second time.
        return;
    }
    if (!Input::MousePresent()) {
        return;
    }
    Vector3 m = Input::MousePosition();
    if (Input::GetMouseButtonDown(0)) {
        PointerDown({m.x, m.y});
    }
    // Not an else of the press: a button pressed and released within one frame gives both calls.
    if (Input::GetMouseButtonUp(0)) {
        PointerUp({m.x, m.y});
    } else if (pointerHeld_ && Input::GetMouseButton(0)) {
        if (Selectable* s = pressed_.Get()) {
            s->PointerDrag({m.x, m.y});
        }
    }
}

}  // namespace engine::ui
