#pragma once
// Animator triggers of a layout element, with the actions a layout runs when a trigger's
// tweens have finished (paging: "ContainerOutLeft" ends by calling the page's "OutLeftDone").
// Code fires them through SetTrigger so that those actions run.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/Component.h"
#include "engine/ui/Layout.h"

namespace engine::ui {

class UIAnimator : public Component {
  public:
    // Fires a trigger of the element's animator; its "onDone" actions run when it has ended.
    // False (with a warning) when the element has no such trigger.
    static bool SetTrigger(GameObject* element, std::string_view trigger);

    void SetDoneActions(const std::string& trigger, std::shared_ptr<const LayoutSpec> layout,
                        const ActionList* actions);

  private:
    struct Done {
        std::weak_ptr<const LayoutSpec> layout;
        const ActionList* actions = nullptr;
    };
    std::map<std::string, Done, std::less<>> done_;
};

}  // namespace engine::ui
