#pragma once
// Running the actions of a layout: a button's clicks, a slider's changes, a view's callbacks,
// a UI event's reaction. Actions run in list order; a "wait" goes on with the rest later (in
// real time) on the scene's layout, so what waits dies with its scene. A failing action (no
// such view, component or scene) is logged with the layout, the element and the reason, and
// the rest of the list still runs.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/ui/Components.h"
#include "engine/ui/Layout.h"

namespace engine::ui {

struct ActionContext {
    // The element whose list runs (paths are relative to it), or none for a scene's events.
    Handle<GameObject> source;
    // A slider's value or a UI event's message, handed to a called method without an "arg".
    std::optional<CallArg> value;
};

class Actions {
  public:
    static void Run(std::shared_ptr<const LayoutSpec> layout, const ActionList& actions,
                    ActionContext context);
    // Finds an element by a path relative to `from` ("A/B", "..", "/Top/A").
    static GameObject* Resolve(GameObject* from, std::string_view path);
    // The top of the layout `object` belongs to: its popup's content, its scene layout's root,
    // or its template's root.
    static GameObject* LayoutTop(GameObject* object);
};

}  // namespace engine::ui
