/*
 * Carries out the action lists of a layout. Run walks a list in order and hands each action to
 * RunOne, which picks the engine call by verb. A failed action is logged through Fail and the list
 * goes on; a wait ends the walk, and RunLater calls Run again with the remaining actions after the
 * delay. Resolve and FindTarget turn paths and component types into the objects that actions work
 * on.
 */
#include "engine/ui/Actions.h"

#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "engine/scene/UIEvents.h"
#include "engine/ui/Popup.h"
#include "engine/ui/SoundManager.h"
#include "engine/ui/UIAnimator.h"
#include "engine/ui/UILayout.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/View.h"

namespace engine::ui {
namespace {

void Fail(const LayoutSpec& layout, const ActionSpec& a, const std::string& why) {
    std::string where = a.where.empty() ? "" : ": element '" + a.where + "'";
    // A location that starts with "events/" names an event list, not an element, so it is printed
    // as it stands.
    if (a.where.rfind("events/", 0) == 0) {
        where = ": " + a.where;
    }
    Debug::LogError(layout.origin + where + ": " + why);
}

// Builds the argument of a method call. A value written in the action wins over the one the
// control supplied; with neither, the fields keep their defaults. The type is the one the method
// expects, whatever was given.
CallArg ArgFor(const ActionSpec& a, const ComponentType::MethodEntry& m,
               const std::optional<CallArg>& value) {
    CallArg out;
    out.type = m.arg;
    if (!a.arg.is_null()) {
        if (a.arg.is_number()) {
            out.number = a.arg.get<double>();
        } else if (a.arg.is_boolean()) {
            out.flag = a.arg.get<bool>();
        } else if (a.arg.is_string()) {
            out.text = a.arg.get<std::string>();
        }
        return out;
    }
    if (value) {
        out.number = value->number;
        // A value that isn't a bool still yields a usable flag: 0.5 gives true and 0 gives false.
        out.flag = value->type == ArgType::BOOL ? value->flag : value->number != 0.0;
        out.text = value->text;
    }
    return out;
}

Component* FindInScenes(const ComponentType& type) {
    Engine& e = Engine::Get();
    // The active scene is searched first, so its component wins over one that survives scene
    // changes.
    for (Scene* scene : {&e.ActiveScene(), &e.PersistentScene()}) {
        for (const auto& root : scene->Roots()) {
            if (root->IsDestroyPending()) {
                continue;
            }
            if (Component* c = type.FindBelow(*root)) {
                return c;
            }
        }
    }
    return nullptr;
}

Component* FindTarget(const ComponentType& type, GameObject* source, const ActionSpec& a,
                      std::string& why) {
    // A named target is strict: the component must be on that very element, and there is no
    // fallback to the wider search below.
    if (!a.target.empty()) {
        GameObject* t = Actions::Resolve(source, a.target);
        if (t == nullptr) {
            why = "no element '" + a.target + "'";
            return nullptr;
        }
        Component* c = type.FindOn(*t);
        if (c == nullptr) {
            why = "element '" + a.target + "' has no '" + type.Name() + "'";
        }
        return c;
    }
    // Nearest first: the popup or view the list belongs to, then the scenes.
    for (GameObject* o = source; o != nullptr; o = o->Parent()) {
        // Only containers are searched on the way up. Each one covers more than the last, so a
        // popup's own component is found before one elsewhere in the layout.
        if (o->GetComponent<Popup>() != nullptr || o->GetComponent<View>() != nullptr ||
            o->GetComponent<UILayout>() != nullptr) {
            if (Component* c = type.FindBelow(*o)) {
                return c;
            }
        }
    }
    if (Component* c = FindInScenes(type)) {
        return c;
    }
    why = "there is no '" + type.Name() + "' to call '" + a.detail + "' on";
    return nullptr;
}

// Picks the component that will own a waiting routine. The routine is dropped with its owner, so
// the nearest layout comes first: actions waiting in a layout that goes away don't run. The UI
// system is the last resort.
Component* Host(GameObject* source) {
    for (GameObject* o = source; o != nullptr; o = o->Parent()) {
        if (auto* l = o->GetComponent<UILayout>()) {
            return l;
        }
    }
    if (UILayout* l = UILayout::Current()) {
        return l;
    }
    return &UISystem::Ensure();
}

// The parameters are taken by value because the coroutine frame must keep the layout, the list and
// the context alive across the wait; references could dangle by then.
Routine RunLater(std::shared_ptr<const LayoutSpec> layout, std::shared_ptr<const ActionList> rest,
                 ActionContext context, float seconds) {
    // Unscaled time lets the wait finish even after an action has set the time scale to 0.
    co_await WaitForSecondsRealtime{seconds};
    Actions::Run(layout, *rest, context);
}

// Runs one action; answers false when the rest waits.
bool RunOne(const std::shared_ptr<const LayoutSpec>& layout, const ActionList& list, size_t i,
            const ActionContext& ctx) {
    const ActionSpec& a = list[i];
    // Fetched anew for each action, since an earlier one may have destroyed the source. It can be
    // null, and the cases below allow for that.
    GameObject* source = ctx.source.Get();
    using V = ActionSpec::Verb;
    switch (a.verb) {
        case V::SEND:
            // Listeners run inside this call, so their effects are in place before the next action
            // starts.
            UIEvents::Send(a.name, a.detail);
            break;
        case V::TIME_SCALE:
            Time::SetTimeScale(a.number);
            break;
        case V::CALL: {
            const ComponentType* type = Components::Find(a.name);
            const ComponentType::MethodEntry* m = type ? type->FindMethod(a.detail) : nullptr;
            if (m == nullptr) {
                Fail(*layout, a, "no method '" + a.name + "." + a.detail + "' is registered");
                break;
            }
            std::string why;
            Component* c = FindTarget(*type, source, a, why);
            if (c == nullptr) {
                Fail(*layout, a, why);
                break;
            }
            m->call(*c, ArgFor(a, *m, ctx.value));
            break;
        }
        case V::CLOSE_POPUP: {
            // Without a name, the popup that encloses the source is closed.
            Popup* p = a.name.empty() ? (source ? source->GetComponentInParent<Popup>() : nullptr)
                                      : PopupManager::Find(a.name);
            if (p == nullptr) {
                Fail(*layout, a,
                     a.name.empty() ? "'closePopup' outside a popup" : "no popup '" + a.name + "'");
                break;
            }
            p->Close();
            break;
        }
        case V::LOAD_SCENE:
            // The load is only requested here, so the actions after it still run in the present
            // scene.
            if (!SceneManager::LoadScene(a.name)) {
                Fail(*layout, a, "no scene '" + a.name + "'");
            }
            break;
        case V::SHOW:
        case V::HIDE: {
            UILayout* l = nullptr;
            // The layout around the source comes first; the current one serves sources outside any
            // layout.
            for (GameObject* o = source; o != nullptr && l == nullptr; o = o->Parent()) {
                l = o->GetComponent<UILayout>();
            }
            if (l == nullptr) {
                l = UILayout::Current();
            }
            // Null when the action names no transition of its own.
            const TransitionSpec* t = a.transition ? &*a.transition : nullptr;
            bool ok = l != nullptr &&
                      (a.verb == V::SHOW ? l->ShowView(a.name, t) : l->HideView(a.name, t));
            if (!ok) {
                Fail(*layout, a, "no view '" + a.name + "' in the scene's layout");
            }
            break;
        }
        case V::SOUND: {
            // The name has the form group/sound: "a/b" plays "b" from "a".
            size_t slash = a.name.find('/');
            SoundManager::Play(std::string_view(a.name).substr(0, slash),
                               std::string_view(a.name).substr(slash + 1));
            break;
        }
        case V::POPUP: {
            Popup* p = Popup::Create(a.name, a.detail);
            if (p == nullptr) {
                Fail(*layout, a,
                     "popup '" + a.detail + "' could not be made from '" + a.name + "'");
            } else if (a.flag) {
                PopupManager::Enqueue(p);
            } else {
                p->Show();
            }
            break;
        }
        case V::TRIGGER: {
            GameObject* t = a.target.empty() ? source : Actions::Resolve(source, a.target);
            if (t == nullptr) {
                Fail(*layout, a, "no element '" + a.target + "'");
                break;
            }
            UIAnimator::SetTrigger(t, a.name);
            break;
        }
        case V::WAIT: {
            // In a list of four with the wait at index 1, the actions at 2 and 3 are copied and
            // run later. A wait at the end starts no routine.
            if (i + 1 < list.size()) {
                // The rest is copied: the list it came from may be a waiting copy itself.
                auto rest = std::make_shared<const ActionList>(
                    list.begin() + static_cast<std::ptrdiff_t>(i + 1), list.end());
                Host(source)->StartCoroutine(RunLater(layout, rest, ctx, a.number));
            }
            // Stops the loop in Run, which would otherwise run the remaining actions now and again
            // after the wait.
            return false;
        }
        case V::QUIT:
            // This is a request, so the actions that follow in the list still run.
            Engine::Get().RequestQuit();
            break;
    }
    return true;
}

}  // namespace

// The list is only borrowed and must stay alive during the call, while the layout and context are
// passed by value for a wait to keep. A null layout runs nothing, as error reports read from it.
void Actions::Run(std::shared_ptr<const LayoutSpec> layout, const ActionList& actions,
                  ActionContext context) {
    if (!layout) {
        return;
    }
    for (size_t i = 0; i < actions.size(); ++i) {
        if (!RunOne(layout, actions, i, context)) {
            return;
        }
    }
}

// Finds where a path with a leading '/' starts. A popup answers with its content and a layout with
// its own object, whichever is met first going up. Outside both it is the topmost UI element, or
// null if there is none.
GameObject* Actions::LayoutTop(GameObject* object) {
    GameObject* lastElement = nullptr;
    for (GameObject* o = object; o != nullptr; o = o->Parent()) {
        if (auto* p = o->GetComponent<Popup>()) {
            return p->Content();
        }
        if (o->GetComponent<UILayout>() != nullptr) {
            return o;
        }
        if (UIElement::Of(o) != nullptr) {
            lastElement = o;
        }
    }
    return lastElement;
}

// Walks a path one part at a time: "../row/icon" goes to the parent, then to child "row", then to
// its child "icon". An empty path gives the starting object, and a step that finds nothing ends
// the walk with null.
GameObject* Actions::Resolve(GameObject* from, std::string_view path) {
    if (!path.empty() && path.front() == '/') {
        from = LayoutTop(from);
        path.remove_prefix(1);
    }
    GameObject* node = from;
    while (node != nullptr && !path.empty()) {
        std::string_view part = path.substr(0, path.find('/'));
        // Drops the part and its slash: "a/b" leaves "b", and then "b" leaves an empty path, which
        // ends the loop.
        path = part.size() < path.size() ? path.substr(part.size() + 1) : std::string_view{};
        // Empty parts come from doubled slashes, so "a//b" means the same as "a/b".
        if (part.empty() || part == ".") {
            continue;
        }
        node = part == ".." ? node->Parent() : node->FindChild(part);
    }
    return node;
}

}  // namespace engine::ui
