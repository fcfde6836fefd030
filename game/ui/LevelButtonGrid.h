#pragma once
// The grid of level buttons the two level selections share: three columns at x = -180, 0 and
// 180 and rows 270 apart from y = 275, in the panel's own units, filled in the order the
// buttons are made.

#include <functional>
#include <string>

#include "engine/scene/Math.h"
#include "engine/scene/Templates.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class Button;
}

namespace pigmora {

class LevelButtonGrid {
  public:
    // Where the n-th button of a panel goes.
    static engine::Vector3 PositionOf(size_t n);
    // Makes a button from `buttonTemplate` in the next place of `panel`, named `name` (so that
    // scripts can press a level by name), with its label (the first text below it) set and
    // `onClick` added to its clicks. Null without a template or a panel, or when the template
    // has no button.
    static engine::ui::Button* Create(const engine::Template* buttonTemplate,
                                      engine::GameObject* panel, const std::string& name,
                                      const std::string& text, std::function<void()> onClick);
    // Puts an object at a local position of its parent's rectangle, at scale 1.
    static void Place(engine::GameObject* object, engine::Vector3 position);
};

}  // namespace pigmora
