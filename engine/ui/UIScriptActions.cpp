/*
 * Registers the script actions that drive the UI: tapping an element, setting a slider, pressing
 * back and saving the UI tree. Taps and back presses are not delivered directly; they are queued
 * in input sources, so they reach the UI through the same input path as a player's. Slider changes
 * and the tree dump act at once. The sources are shared with the action lambdas, which keep them
 * alive, and join an engine only when an action runs.
 */
#include "engine/ui/UIScriptActions.h"

#include <algorithm>
#include <cmath>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Script.h"
#include "engine/scene/Time.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIQuery.h"
#include "engine/ui/UISystem.h"

namespace engine::ui {
namespace {

// Presses the back button in the next frame read.
class BackPresses : public IInputSource {
  public:
    // Uses up one press per poll, so two `back` actions before the same frame give two presses in
    // successive frames instead of merging into one. The flag is only ever set here, which leaves
    // a press from another source intact.
    void Poll(InputFrame& frame, double) override {
        if (pending > 0) {
            --pending;
            frame.backPressed = true;
        }
    }
    int pending = 0;
};

// A source joins the running engine when an action first needs it (the actions are
// registered before any engine runs, so that --help lists them).
void Join(const std::shared_ptr<IInputSource>& source) {
    // The list belongs to the running engine, so the search is made on each action; it keeps
    // repeated actions from adding the same source twice.
    auto& sources = Engine::Get().inputSources;
    if (std::find(sources.begin(), sources.end(), source) == sources.end()) {
        Input::AddSource(source);
    }
}

}  // namespace

void RegisterScriptActions(std::shared_ptr<ScriptedInput> input) {
    auto back = std::make_shared<BackPresses>();
    ScriptActions::Register(
        "click",
        ScriptAction{1, 1, "click PATH", nullptr, [input](const ScriptArgs& a) -> Status {
                         Vector2 centre;
                         if (auto st = UIQuery::CheckClickable(a[0], centre); !st) {
                             return MakeError("click: " + st.GetError().message);
                         }
                         // Cannot be null, as CheckClickable has just found the same path.
                         GameObject* target = UIQuery::Find(a[0]);
                         GameObject* hit = UISystem::HitTest(centre);
                         bool reaches = false;
                         // The hit may be a child of the target, so its ancestors are searched
                         // too.
                         for (GameObject* o = hit; o != nullptr; o = o->Parent()) {
                             reaches = reaches || o == target;
                         }
                         // A covered target only logs a warning: the tap is still sent, and
                         // whatever lies on top receives it, as it would from a finger.
                         if (!reaches) {
                             Debug::LogWarning("click: '" + a[0] + "' is covered by '" +
                                               (hit != nullptr ? UIQuery::PathOf(hit) : "nothing") +
                                               "'; the tap lands there");
                         }
                         Join(input);
                         input->AddMouse(Time::UnscaledTimeDouble(), centre, 0.0);
                         return {};
                     }});
    // Moves a slider as a player dragging it would: its value changes and its listeners hear
    // of it, once.
    ScriptActions::Register(
        "slider",
        ScriptAction{2, 2, "slider PATH VALUE", nullptr, [](const ScriptArgs& a) -> Status {
                         double value = 0;
                         // Infinity and NaN are refused along with text that does not parse,
                         // before they can reach the slider.
                         if (!ParseFloat(a[1], value) || !std::isfinite(value)) {
                             return MakeError("slider: '" + a[1] + "' is not a number");
                         }
                         Vector2 centre;
                         if (auto st = UIQuery::CheckClickable(a[0], centre); !st) {
                             return MakeError("slider: " + st.GetError().message);
                         }
                         // CheckClickable accepts any Selectable, buttons included, so the type is
                         // checked here.
                         auto* s = UIQuery::Find(a[0])->GetComponent<Slider>();
                         if (s == nullptr) {
                             return MakeError("slider: '" + a[0] + "' is not a slider");
                         }
                         // CheckClickable does not look at this, and SetValue is called without
                         // going through pointer input, so a disabled slider has to be refused
                         // here.
                         if (!s->Interactable()) {
                             return MakeError("slider: '" + a[0] + "' is not interactable");
                         }
                         s->SetValue(static_cast<float>(value));
                         return {};
                     }});
    // Only counts the press; the UI system acts on it when a later frame is read. The action
    // therefore succeeds even while the back button is disabled and the press is ignored.
    ScriptActions::Register(
        "back", ScriptAction{0, 0, "back", nullptr, [back](const ScriptArgs&) -> Status {
                                 Join(back);
                                 ++back->pending;
                                 return {};
                             }});
    ScriptActions::Register(
        "ui", ScriptAction{1, 1, "ui FILE", nullptr, [](const ScriptArgs& a) -> Status {
                               // The tree is taken as it stands when the action runs, so a tap
                               // queued just before does not show in it yet.
                               std::string text = UIQuery::Describe().dump(2) + "\n";
                               if (auto st = WriteFileAtomic(a[0], text); !st) {
                                   return MakeError("ui: " + st.GetError().message);
                               }
                               return {};
                           }});
}

namespace {
// The comma expression turns the void call into a value for the constant, so registration happens
// during static initialisation. Nothing in RegisterScriptActions outside the lambdas may use the
// engine, which does not exist yet.
const bool ACTIONS_REGISTERED = (RegisterScriptActions(std::make_shared<ScriptedInput>()), true);
}  // namespace

}  // namespace engine::ui
