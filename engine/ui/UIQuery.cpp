/*
 * Finds UI objects by slash-separated paths, works out such paths for objects, and writes the
 * current UI out as ordered JSON. Describe gathers the canvases of the active and persistent
 * scenes, sorts them into drawing order and recurses through each, using PathOf, IsVisible and the
 * UI system's hit test on the way. Find and PathOf share one naming scheme, so a change to where a
 * path starts has to be made in both. CheckClickable builds on Find and IsVisible to give its
 * caller a point to tap. The only state kept here is the list of describers, whose results go last
 * into the JSON.
 */
#include "engine/ui/UIQuery.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/AlphaGroup.h"
#include "engine/render/UI.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "engine/ui/Popup.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/UILayout.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/View.h"

namespace engine::ui {
namespace {

using ojson = nlohmann::ordered_json;

// Rounds to one decimal to keep the JSON short and steady: 12.34 becomes 12.3.
double Round1(double v) {
    return std::round(v * 10.0) / 10.0;
}

// The object's own text wins; otherwise the first text found below it is taken, which is how a
// button gets its label. With no text at all the result is an empty string.
std::string TextOf(const GameObject* o) {
    if (const auto* t = o->GetComponent<UIText>()) {
        return t->text;
    }
    std::vector<UIText*> texts;
    o->GetComponentsInChildren<UIText>(texts, false);
    return texts.empty() ? std::string() : texts.front()->text;
}

const char* StateName(View::State s) {
    switch (s) {
        case View::State::HIDDEN:
            return "hidden";
        case View::State::SHOWING:
            return "showing";
        case View::State::SHOWN:
            return "shown";
        case View::State::HIDING:
            return "hiding";
    }
    return "hidden";
}

// Stops at the first enabled canvas on each branch, because Describe later walks everything below
// it, nested canvases included; going deeper would list those elements twice. A disabled canvas
// does not end the search, so an enabled one below it is still found.
void CollectCanvases(GameObject* o, std::vector<UICanvas*>& out) {
    if (!o->ActiveInHierarchy()) {
        return;
    }
    if (auto* c = o->GetComponent<UICanvas>(); c != nullptr && c->Enabled()) {
        out.push_back(c);
        return;
    }
    for (size_t i = 0; i < o->ChildCount(); ++i) {
        CollectCanvases(o->GetChild(i), out);
    }
}

// Climbs from the hit object to the root, so a hit on a child of the element, such as a target
// inside a button, counts as a hit on the element. A null hit gives false.
bool Covers(GameObject* hit, const GameObject* element) {
    for (const GameObject* o = hit; o != nullptr; o = o->Parent()) {
        if (o == element) {
            return true;
        }
    }
    return false;
}

// Appends an object and then its children, parents first, to one flat array; the nesting shows
// only in the paths. Canvases and objects without a UIElement get no entry of their own, but their
// children are still visited.
void Describe(GameObject* o, ojson& out) {
    const auto* el = UIElement::Of(o);
    bool visible = UIQuery::IsVisible(o);
    if (el != nullptr && el->kind != ElementKind::CANVAS) {
        ojson e;
        e["path"] = UIQuery::PathOf(o);
        e["kind"] = ElementKindName(el->kind);
        if (el->kind == ElementKind::TEXT || el->kind == ElementKind::BUTTON) {
            e["text"] = TextOf(o);
        }
        e["visible"] = visible;
        if (const auto* s = o->GetComponent<Selectable>()) {
            e["interactable"] = s->Interactable();
            // The hit test runs at the centre only, so an element whose centre is covered is
            // unreachable even if its edges are free. For an element that is not visible the
            // member is left out rather than set to false.
            if (visible) {
                ScreenRect r = el->GetScreenRect();
                e["reachable"] = Covers(UISystem::HitTest({r.x + r.w * 0.5f, r.y + r.h * 0.5f}), o);
            }
        }
        if (const auto* b = o->GetComponent<Button>()) {
            e["selected"] = b->IsSelected();
            e["pulsing"] = b->IdleAnimating();
        }
        if (const auto* sl = o->GetComponent<Slider>()) {
            // Scaling by 100 around Round1 keeps three decimals: 0.12345 becomes 12.345, then
            // 12.3, then 0.123.
            e["value"] = Round1(sl->Value() * 100.0) / 100.0;
        }
        if (const auto* v = o->GetComponent<View>()) {
            e["state"] = StateName(v->GetState());
        }
        if (const auto* img = o->GetComponent<UIImage>(); img != nullptr && img->sprite) {
            e["sprite"] = img->sprite->Name();
        }
        ScreenRect r = el->GetScreenRect();
        e["rect"] = {Round1(r.x), Round1(r.y), Round1(r.w), Round1(r.h)};
        out.push_back(std::move(e));
    }
    // The test comes after the entry is written, so a hidden element is itself listed, with
    // visible false, and only its children are dropped.
    if (!o->ActiveInHierarchy()) {
        return;  // what is below a hidden element is not seen
    }
    for (size_t i = 0; i < o->ChildCount(); ++i) {
        GameObject* c = o->GetChild(i);
        // An object waiting to be destroyed still hangs in the tree, so it is skipped here
        // together with all below it.
        if (c->IsDestroyPending()) {
            continue;
        }
        Describe(c, out);
    }
}

}  // namespace

GameObject* UIQuery::Find(std::string_view path) {
    if (!Engine::Exists() || path.empty()) {
        return nullptr;
    }
    // "MainMenu/BigPlayButton" splits into "MainMenu" and "BigPlayButton". Without a slash the
    // whole path is the first name and the rest is empty, which makes `below` return the base
    // itself.
    std::string_view first = path.substr(0, path.find('/'));
    std::string_view rest = first.size() < path.size() ? path.substr(first.size() + 1) : "";
    auto below = [&](GameObject* base) -> GameObject* {
        if (base == nullptr) {
            return nullptr;
        }
        return rest.empty() ? base : base->FindChild(rest);
    };
    // Showing popups, top first; then the popups that are not showing.
    auto showing = PopupManager::Showing();
    // The first match on the first name decides: if the popup has no such child the answer is
    // null, and views of the same name are not tried. Popups come before views.
    for (auto it = showing.rbegin(); it != showing.rend(); ++it) {
        if ((*it)->PopupName() == first) {
            return below((*it)->Content());
        }
    }
    if (Popup* p = PopupManager::Find(first)) {
        return below(p->Content());
    }
    if (UILayout* layout = UILayout::Current()) {
        if (View* v = layout->FindView(first)) {
            return below(v->Owner());
        }
        if (GameObject* top = layout->Owner()->FindChild(first)) {
            return below(top);
        }
    }
    // Nothing in the popups or the layout has the first name, so the whole path, not just its
    // rest, is looked up among the scene objects.
    return GameObject::Find(path);
}

// Climbs from the element, collecting names leaf first, until it meets a popup, a view or a top
// object of the layout, where Find would start. "Ok" in "Row" in the content of popup "Quit" gives
// Ok, Row, Quit, which is joined in reverse as "Quit/Row/Ok". Without such a stop the names run up
// to the root; a null element gives an empty string.
std::string UIQuery::PathOf(const GameObject* element) {
    std::vector<std::string> names;
    for (const GameObject* o = element; o != nullptr; o = o->Parent()) {
        const GameObject* parent = o->Parent();
        if (const auto* p = o->GetComponent<Popup>()) {
            names.push_back(p->PopupName());
            break;
        }
        // Find resolves a popup's name to its content object, so an object directly below the
        // popup is written as the popup's name and its own name is left out.
        if (parent != nullptr) {
            if (const auto* p = parent->GetComponent<Popup>()) {
                names.push_back(p->PopupName());
                break;
            }
        }
        if (o->GetComponent<View>() != nullptr) {
            names.push_back(o->Name());
            break;
        }
        if (parent != nullptr && parent->GetComponent<UILayout>() != nullptr) {
            names.push_back(o->Name());
            break;
        }
        names.push_back(o->Name());
    }
    std::string out;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!out.empty()) {
            out += '/';
        }
        out += *it;
    }
    return out;
}

// Being covered by something else does not count here; reachability is tested apart. An object
// without a UIElement has no rectangle to check, so being active and not faded out is enough.
bool UIQuery::IsVisible(const GameObject* element) {
    if (element == nullptr || !element->ActiveInHierarchy() ||
        AlphaGroup::Effective(element) <= 0.0f) {
        return false;
    }
    const auto* el = UIElement::Of(element);
    if (el == nullptr) {
        return true;
    }
    ScreenRect r = el->GetScreenRect();
    ScreenRect screen{0, 0, static_cast<float>(SCREEN_WIDTH), static_cast<float>(SCREEN_HEIGHT)};
    // An empty rectangle passes as visible, since it can never overlap the screen and would
    // otherwise be reported hidden wherever it stands.
    return !r.Intersect(screen).Empty() || r.Empty();
}

namespace {
std::vector<std::pair<std::string, UIQuery::Describer>>& Describers() {
    // A function-local static is built on first use, so describers can be set from other files'
    // static initialisers in any order.
    static std::vector<std::pair<std::string, UIQuery::Describer>> describers;
    return describers;
}
}  // namespace

void UIQuery::SetDescriber(const std::string& key, Describer describe) {
    auto& all = Describers();
    auto it = std::find_if(all.begin(), all.end(), [&](const auto& d) { return d.first == key; });
    // The old entry is erased and the new one appended, so a replaced describer moves to the end
    // of the JSON. An empty function only erases.
    if (it != all.end()) {
        all.erase(it);
    }
    if (describe) {
        all.emplace_back(key, std::move(describe));
    }
}

// Needs a running engine, unlike Find, which answers null without one.
nlohmann::ordered_json UIQuery::Describe() {
    ojson out;
    Engine& e = Engine::Get();
    out["scene"] = e.ActiveScene().Name();
    out["frame"] = Time::FrameCount();
    out["timeScale"] = Time::TimeScale();
    out["backEnabled"] = BackButton::IsEnabled();
    ojson views = ojson::array();
    if (UILayout* layout = UILayout::Current()) {
        for (View* v : layout->Views()) {
            views.push_back({{"name", v->ViewName()}, {"state", StateName(v->GetState())}});
        }
    }
    out["views"] = views;
    ojson popups = ojson::array();
    for (Popup* p : PopupManager::Showing()) {
        popups.push_back({{"name", p->PopupName()}, {"template", p->TemplateName()}});
    }
    out["popups"] = popups;
    out["queuedPopups"] = PopupManager::QueuedCount();
    std::vector<UICanvas*> canvases;
    for (Scene* scene : {&e.ActiveScene(), &e.PersistentScene()}) {
        for (const auto& root : scene->Roots()) {
            CollectCanvases(root.get(), canvases);
        }
    }
    // The sort must be stable: canvases with equal layer and order keep the order they were found
    // in, those of the active scene before the persistent ones.
    std::stable_sort(canvases.begin(), canvases.end(), [](const UICanvas* a, const UICanvas* b) {
        return a->sortingLayer != b->sortingLayer ? a->sortingLayer < b->sortingLayer
                                                  : a->sortingOrder < b->sortingOrder;
    });
    ojson elements = ojson::array();
    // The call is qualified because inside this member function the plain name Describe means the
    // member, not the helper above.
    for (UICanvas* c : canvases) {
        ::engine::ui::Describe(c->Owner(), elements);
    }
    out["elements"] = elements;
    for (const auto& [key, describe] : Describers()) {
        // A describer whose key equals a built-in member, such as "scene", replaces that member.
        // It must not call SetDescriber, which would change the list during this loop.
        ojson extra = describe();
        if (!extra.is_null()) {
            out[key] = std::move(extra);
        }
    }
    return out;
}

// Only checks and measures; the press is left to the caller. `centre` is written on success alone.
// Whether the element is interactable or covered is not tested, so callers that care must ask
// themselves.
Status UIQuery::CheckClickable(std::string_view path, Vector2& centre) {
    GameObject* o = Find(path);
    if (o == nullptr) {
        // The names a path can start with go into the message, so a mistyped path in a script can
        // be corrected from the log.
        std::string known;
        if (UILayout* layout = UILayout::Current()) {
            for (View* v : layout->Views()) {
                known += (known.empty() ? "" : ", ") + v->ViewName();
            }
        }
        for (Popup* p : PopupManager::Showing()) {
            known += (known.empty() ? "" : ", ") + p->PopupName();
        }
        return MakeError("there is no element '" + std::string(path) + "'" +
                         (known.empty() ? "" : " (views and popups: " + known + ")"));
    }
    const auto* el = UIElement::Of(o);
    if (el == nullptr || o->GetComponent<Selectable>() == nullptr) {
        return MakeError("'" + std::string(path) + "' is " +
                         (el != nullptr ? std::string("a ") + ElementKindName(el->kind)
                                        : std::string("not a UI element")) +
                         ", not a button or slider");
    }
    if (!IsVisible(o)) {
        return MakeError("'" + std::string(path) + "' is not visible");
    }
    ScreenRect r = el->GetScreenRect();
    centre = {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    return {};
}

}  // namespace engine::ui
