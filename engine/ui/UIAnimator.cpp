/*
 * Fires animator triggers and hands the animator a callback that runs the actions stored under the
 * trigger's name, on the same element. SetDoneActions fills that table; a trigger absent from it
 * still fires, with an empty callback.
 */
#include "engine/ui/UIAnimator.h"

#include "engine/io/Log.h"
#include "engine/render/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Actions.h"

namespace engine::ui {

void UIAnimator::SetDoneActions(const std::string& trigger,
                                std::shared_ptr<const LayoutSpec> layout,
                                const ActionList* actions) {
    done_[trigger] = {layout, actions};
}

bool UIAnimator::SetTrigger(GameObject* element, std::string_view trigger) {
    auto* animator = element != nullptr ? element->GetComponent<Animator>() : nullptr;
    if (animator == nullptr || !animator->HasTrigger(trigger)) {
        Debug::LogWarning("UI: '" + (element != nullptr ? element->Name() : std::string("?")) +
                          "' has no animator trigger '" + std::string(trigger) + "'");
        return false;
    }
    std::function<void()> done;
    if (auto* ui = element->GetComponent<UIAnimator>()) {
        auto it = ui->done_.find(trigger);
        if (it != ui->done_.end()) {
            // The callback holds its own copy, so later changes to the table do not affect it.
            Done d = it->second;
            Handle<GameObject> self(element);
            done = [d, self] {
                // actions is a plain pointer, so it is followed only while the layout can be
                // locked; once that is gone, nothing runs.
                if (auto layout = d.layout.lock()) {
                    Actions::Run(layout, *d.actions, {self, std::nullopt});
                }
            };
        }
    }
    animator->SetTrigger(trigger, std::move(done));
    return true;
}

}  // namespace engine::ui
