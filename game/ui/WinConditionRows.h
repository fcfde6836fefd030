#pragma once
// The requirement rows that the HUD and the start screen both build from the current level,
// in their fixed order: points, matches, Power Block matches, starred starting blocks, and on
// the start screen of a story level the star times. Each row is made from its template under
// the container, at scale 1. The rows are then lined up: one under the other on the start
// screen, side by side in the HUD.

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"

namespace engine {
class GameObject;
class UIText;
}  // namespace engine

namespace pigmora {

class LevelImpl;

class WinConditionRows {
  public:
    struct RowTemplates {
        const engine::Template* match = nullptr;
        const engine::Template* score = nullptr;
        const engine::Template* stars = nullptr;  // none: no star row
    };

    // Builds the rows of `level` into `container`. The displays made are appended to
    // `displays` when it is given. A template that is missing skips its rows.
    static void Build(engine::GameObject* container, LevelImpl& level, const RowTemplates& rows,
                      bool inLevel, std::vector<engine::Handle<engine::Component>>* displays);

    // The text inside the child at `index` of `object`, or none.
    static engine::UIText* TextOfChild(engine::GameObject* object, size_t index);

    // Places the container's children one under the other from its top edge, centred.
    static void StackFromTop(engine::GameObject* container, float spacing);
    // Places the container's children side by side, centred as a group; a group wider than
    // the container is shrunk to fit.
    static void LineUp(engine::GameObject* container, float spacing);
};

}  // namespace pigmora
