/*
 * Places buttons made from a template into the next free cell of a panel. No counter is kept: the
 * cell comes from the panel's child count, so a panel has to be emptied before it is refilled, and
 * a child of another kind takes up a cell too.
 */
#include "game/ui/LevelButtonGrid.h"

#include "engine/render/UI.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIElement.h"

namespace pigmora {

// Button 4 falls in column 1 of row 1, which gives x = 0 and y = 5.
engine::Vector3 LevelButtonGrid::PositionOf(size_t n) {
    const auto column = static_cast<float>(n % 3);
    const auto row = static_cast<float>(n / 3);
    return {180.0f * column - 180.0f, 275.0f - 270.0f * row, 1.0f};
}

void LevelButtonGrid::Place(engine::GameObject* object, engine::Vector3 position) {
    object->SetLocalScale({1, 1, 1});
    if (engine::ui::UIElement* e = engine::ui::UIElement::Of(object)) {
        // Centred anchors, so the layout keeps the place whenever it lays the panel out again.
        e->anchorMin = {0.5f, 0.5f};
        e->anchorMax = {0.5f, 0.5f};
        e->anchoredPosition = {position.x, position.y};
        e->ApplyLayout();
    }
    // Also covers objects without a UIElement, and sets the z that the anchored position does not
    // carry.
    object->SetLocalPosition(position);
}

engine::ui::Button* LevelButtonGrid::Create(const engine::Template* buttonTemplate,
                                            engine::GameObject* panel, const std::string& name,
                                            const std::string& text,
                                            std::function<void()> onClick) {
    if (buttonTemplate == nullptr || panel == nullptr) {
        return nullptr;
    }
    // Counted before the new object joins the panel; counted afterwards, the first button would
    // land in cell 1.
    const size_t n = panel->ChildCount();
    engine::GameObject* object = engine::Instantiate(*buttonTemplate, panel);
    if (object == nullptr) {
        return nullptr;
    }
    object->SetName(name);
    Place(object, PositionOf(n));
    if (engine::UIText* label = object->GetComponentInChildren<engine::UIText>(true)) {
        label->text = text;
    }
    auto* button = object->GetComponent<engine::ui::Button>();
    if (button != nullptr && onClick) {
        button->AddClickListener(std::move(onClick));
    }
    return button;
}

}  // namespace pigmora
