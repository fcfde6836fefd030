#pragma once
// Builds objects from a checked layout: one object per element, with its element component,
// its graphics, its selectable or view, an alpha group, animator triggers and the components
// the layout attaches, in the layout's child order. Fields of attached components are set
// once the whole tree stands, before any of its components wakes.

#include <memory>

#include "engine/scene/GameObject.h"
#include "engine/ui/Layout.h"

namespace engine::ui {

class LayoutBuilder {
  public:
    // Builds `element` into `root` (renamed after it). `top` is what paths starting with "/"
    // start from (the root itself when null). Problems of the build (a field naming no
    // element) are logged with the layout and the element.
    static void BuildInto(GameObject& root, std::shared_ptr<const LayoutSpec> layout,
                          const ElementSpec& element, GameObject* top = nullptr);
    // Builds a new object for `element` under `parent`, waking it when no construction is
    // under way.
    static GameObject* Build(std::shared_ptr<const LayoutSpec> layout, const ElementSpec& element,
                             GameObject* parent, GameObject* top = nullptr);
};

}  // namespace engine::ui
