// Reading the action lists of layouts and templates.

#include <set>
#include <string>
#include <utility>

#include "engine/ui/Components.h"
#include "engine/ui/LayoutReader.h"

namespace engine::ui::layoutread {

// Appends to out and leaves what it already holds. A bad entry is dropped while the loop goes on,
// so one pass reports the problems of the later entries too. An empty list is valid and adds
// nothing.
void ActionReader::Actions(const json& v, std::string_view where, std::string_view key,
                           ActionList& out) {
    if (!v.is_array()) {
        Problem(where, Quote(key) + " needs a list of actions");
        return;
    }
    for (const auto& a : v) {
        // A new spec for each entry matters because Action can fail after filling some fields.
        // Reusing one would carry, say, a target or transition over into the next action.
        ActionSpec desc;
        if (Action(a, where, desc)) {
            // Copied into a string of its own, as the spec outlives this call and the view may
            // not.
            desc.where = std::string(where);
            out.push_back(std::move(desc));
        }
    }
}

// Works in three steps: find the single verb, refuse keys that verb doesn't take, then read the
// values by verb. On false, out may be half filled and must not be used. Each failure leaves at
// least one problem behind.
bool ActionReader::Action(const json& a, std::string_view where, ActionSpec& out) {
    using V = ActionSpec::Verb;
    if (!a.is_object()) {
        Problem(where,
                "an action is an object such as {\"send\": \"LevelStart\"}, not " + a.dump());
        return false;
    }
    // One row per verb: its key, its enum value and the other keys it allows. No extra key may
    // share its name with a verb, or the search below would count two verbs in one action.
    struct VerbInfo {
        const char* key;
        V verb;
        std::set<std::string, std::less<>> extra;
    };
    // Built once, on the first call, and kept, so the pointer taken into it below stays valid. A
    // new verb needs a row here, a case in the switch and its name in the unknown action message.
    static const VerbInfo VERBS[] = {
        {"send", V::SEND, {"message"}},
        {"timeScale", V::TIME_SCALE, {}},
        {"call", V::CALL, {"target", "arg"}},
        {"closePopup", V::CLOSE_POPUP, {}},
        {"loadScene", V::LOAD_SCENE, {}},
        {"show", V::SHOW, {"transition"}},
        {"hide", V::HIDE, {"transition"}},
        {"sound", V::SOUND, {}},
        {"popup", V::POPUP, {"name", "queue"}},
        {"trigger", V::TRIGGER, {"target"}},
        {"wait", V::WAIT, {}},
        {"quit", V::QUIT, {}},
    };
    const VerbInfo* info = nullptr;
    // Runs through the whole table even after a match, so that a second verb is noticed: {"show":
    // "A", "hide": "B"} stops at hide with info already on show, and is refused rather than half
    // obeyed.
    for (const auto& vi : VERBS) {
        if (a.contains(vi.key)) {
            if (info != nullptr) {
                Problem(where, "an action has one verb, not both " + Quote(info->key) + " and " +
                                   Quote(vi.key));
                return false;
            }
            info = &vi;
        }
    }
    if (info == nullptr) {
        Problem(where, "unknown action " + a.dump() +
                           " (send, timeScale, call, closePopup, loadScene, show, hide, "
                           "sound, popup, trigger, wait, quit)");
        return false;
    }
    // Makes a misspelt key an error instead of a silently ignored one: {"wait": 1, "mesage": "x"}
    // fails on 'mesage'. The first stray key ends the check.
    for (const auto& [k, val] : a.items()) {
        if (k != info->key && info->extra.count(k) == 0) {
            Problem(where, "the action " + Quote(info->key) + " has no " + Quote(k));
            return false;
        }
    }
    out.verb = info->verb;
    // The key is known to exist here, which the const operator[] requires: it doesn't insert a
    // missing key, and looking one up is undefined.
    const json& main = a[info->key];
    bool ok = true;
    switch (info->verb) {
        case V::SEND:
            ok = String(main, where, "send", out.name) && NotEmpty(out.name, where, "send");
            if (a.contains("message")) {
                // The reader is called before "&& ok" so that it runs even when the event name has
                // failed, and both problems get reported. Swapping the operands would skip it. The
                // optional keys of the other verbs follow the same order.
                ok = String(a["message"], where, "message", out.detail) && ok;
            }
            break;
        case V::TIME_SCALE:
            ok = Number(main, where, "timeScale", out.number);
            // Tested only after a successful read, so a value that isn't a number gives one
            // problem, not two. Both ends are allowed, and 0 is valid.
            if (ok && (out.number < 0 || out.number > 100)) {
                Problem(where, "a time scale is 0 to 100");
                ok = false;
            }
            break;
        case V::CALL:
            ok = Call(a, where, out);
            break;
        case V::CLOSE_POPUP:
            if (!main.is_boolean() && !main.is_string()) {
                Problem(where, "'closePopup' is true (the popup it is in) or a popup name");
                ok = false;
            } else if (main.is_string()) {
                out.name = main.get<std::string>();
            }
            break;
        case V::LOAD_SCENE:
            ok = String(main, where, "loadScene", out.name) &&
                 NotEmpty(out.name, where, "loadScene");
            break;
        case V::SHOW:
        case V::HIDE:
            // Show and hide share this case, so the key comes from the table row to name the right
            // verb in messages.
            ok = String(main, where, info->key, out.name) && NotEmpty(out.name, where, info->key);
            if (a.contains("transition")) {
                // Starts from the defaults of TransitionSpec, so a plain "fade" gets 0.3 seconds
                // and OUT_CUBIC. Without the key, out.transition stays empty, which keeps "not
                // given" distinct from "none".
                TransitionSpec t;
                ok = Transition(a["transition"], where, t) && ok;
                out.transition = t;
            }
            // Only an action that will be kept has its view noted for the later check, so a bad
            // one doesn't cause a second message.
            if (ok) {
                viewRefs_.emplace_back(out.name, std::string(where));
            }
            break;
        case V::SOUND:
            ok = String(main, where, "sound", out.name);
            // Needs a slash with text on both sides: "UI/Click" passes, while "Click", "/Click"
            // and "UI/" fail. The search has to come first, since an empty name stops there and
            // front() and back() are undefined on an empty string.
            if (ok && (out.name.find('/') == std::string::npos || out.name.front() == '/' ||
                       out.name.back() == '/')) {
                Problem(where, "a sound is named \"Category/Name\", not " + Quote(out.name));
                ok = false;
            }
            break;
        case V::POPUP:
            ok = String(main, where, "popup", out.name) && NotEmpty(out.name, where, "popup");
            // The popup's name defaults to its template's: {"popup": "Shop"} gives "Shop" for
            // both, and adding "name": "Shop2" replaces only detail.
            out.detail = out.name;
            if (a.contains("name")) {
                ok = String(a["name"], where, "name", out.detail) && ok;
            }
            if (a.contains("queue")) {
                ok = Bool(a["queue"], where, "queue", out.flag) && ok;
            }
            break;
        case V::TRIGGER:
            ok = String(main, where, "trigger", out.name) && NotEmpty(out.name, where, "trigger");
            if (a.contains("target")) {
                ok = String(a["target"], where, "target", out.target) && ok;
            }
            break;
        case V::WAIT:
            ok = Number(main, where, "wait", out.number);
            if (ok && (out.number < 0 || out.number > 3600)) {
                Problem(where, "a wait is 0 to 3600 seconds");
                ok = false;
            }
            break;
        case V::QUIT:
            break;
    }
    return ok;
}

// Checks the call against the component registry while the layout is being read, so the component
// must be registered by then. Expects an object that has the key "call", which Action has made
// sure of.
bool ActionReader::Call(const json& a, std::string_view where, ActionSpec& out) {
    std::string what;
    if (!String(a["call"], where, "call", what)) {
        return false;
    }
    size_t dot = what.find('.');
    // Splits at the first dot: "Menu.Open" gives "Menu" and "Open". ".Open" fails with the dot at
    // 0, and "Menu." fails because dot + 1 is 5, the length of the text.
    if (dot == std::string::npos || dot == 0 || dot + 1 >= what.size()) {
        Problem(where, "'call' names \"Component.Method\", not " + Quote(what));
        return false;
    }
    out.name = what.substr(0, dot);
    out.detail = what.substr(dot + 1);
    if (a.contains("target") && !String(a["target"], where, "target", out.target)) {
        return false;
    }
    const ComponentType* type = Components::Find(out.name);
    if (type == nullptr) {
        Problem(where, "no component " + Quote(out.name) + " is registered");
        return false;
    }
    const ComponentType::MethodEntry* m = type->FindMethod(out.detail);
    if (m == nullptr) {
        Problem(where, Quote(out.name) + " has no method " + Quote(out.detail));
        return false;
    }
    // Without this key out.arg stays null, the mark for no argument.
    if (a.contains("arg")) {
        const json& arg = a["arg"];
        bool fits = false;
        switch (m->arg) {
            // A method without a parameter refuses any arg, even an explicit null.
            case ArgType::NONE:
                fits = false;
                break;
            case ArgType::FLOAT:
                // Whole numbers pass as well, so 2 and 2.5 both fit a float.
                fits = arg.is_number();
                break;
            case ArgType::INT:
                // Goes by how the number is stored, not by its value: 2 fits, but 2.0 is held as
                // floating point and is refused.
                fits = arg.is_number_integer();
                break;
            case ArgType::BOOL:
                fits = arg.is_boolean();
                break;
            case ArgType::STRING:
                fits = arg.is_string();
                break;
        }
        if (!fits) {
            Problem(where, Quote(what) + " takes " + ArgTypeName(m->arg) + ", not " + arg.dump());
            return false;
        }
        out.arg = arg;
    }
    return true;
}

}  // namespace engine::ui::layoutread
