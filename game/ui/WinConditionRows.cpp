/*
 * Turns a level's win conditions into row objects under a container, then lays such rows out.
 * Build goes through the conditions kind by kind; each row comes from MakeRow, is filled by its
 * display's Initialize and is handed back through the caller's list. StackFromTop and LineUp are
 * separate steps that look just at the container's children, so they have to run again after rows
 * are added, hidden or resized. No state is kept between calls.
 */
#include "game/ui/WinConditionRows.h"

#include <algorithm>
#include <limits>

#include "engine/render/UI.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UIElement.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/WinLoseConditions.h"
#include "game/ui/MatchWinConditionDisplay.h"
#include "game/ui/ScoreWinConditionDisplay.h"
#include "game/ui/StarRequirementsWinConditionDisplay.h"

namespace pigmora {
namespace {

// The special modes mark "no points requirement" with the largest int.
constexpr int32_t NO_SCORE_REQUIREMENT = std::numeric_limits<int32_t>::max();

// Null means there was no template, no instance or no Display inside the new row, so each caller
// tests the result before Initialize.
template <typename Display>
Display* MakeRow(const engine::Template* tmpl, engine::GameObject* container) {
    if (tmpl == nullptr) {
        return nullptr;
    }
    engine::GameObject* row = engine::Instantiate(*tmpl, container);
    if (row == nullptr) {
        return nullptr;
    }
    row->SetLocalScale({1.0f, 1.0f, 1.0f});
    return row->GetComponentInChildren<Display>(true);
}

}  // namespace

// Rows are added to whatever the container and the list already hold. Nothing is cleared here, so
// a rebuild has to empty both first.
void WinConditionRows::Build(engine::GameObject* container, LevelImpl& level,
                             const RowTemplates& rows, bool inLevel,
                             std::vector<engine::Handle<engine::Component>>* displays) {
    // Holding the shared pointer keeps the conditions alive while their maps and blocks are walked
    // below.
    const std::shared_ptr<WinLoseConditions> conditions = level.WinLoseConditions();
    if (container == nullptr || !conditions) {
        return;
    }
    auto keep = [displays](engine::Component* display) {
        if (displays != nullptr && display != nullptr) {
            displays->emplace_back(display);
        }
    };
    // Points first,
    if (conditions->score > 0 && conditions->score != NO_SCORE_REQUIREMENT) {
        if (auto* d = MakeRow<ScoreWinConditionDisplay>(rows.score, container)) {
            d->Initialize(conditions->score, inLevel);
            keep(d);
        }
    }
    // then matches and Power Block matches, each in the map's order,
    for (bool powered : {false, true}) {
        const ColorMapRef& map = powered ? conditions->numPoweredMatches : conditions->numMatches;
        if (!map) {
            continue;
        }
        for (const auto& [color, count] : *map) {
            if (auto* d = MakeRow<MatchWinConditionDisplay>(rows.match, container)) {
                d->Initialize(color, count, powered, false, inLevel);
                keep(d);
            }
        }
    }
    // then starred starting blocks, counted per colour in order of first appearance,
    std::vector<std::pair<CubeColor, int32_t>> starred;
    for (const StartingBlock& block : conditions->startingBlocks) {
        if (!block.requiredForLevelWin) {
            continue;
        }
        // A search through the list keeps the order of first appearance, which a sorted map would
        // lose. Blocks of colours A, B, A give (A, 2), (B, 1), so two rows.
        auto it = std::find_if(starred.begin(), starred.end(),
                               [&](const auto& entry) { return entry.first == block.color; });
        if (it == starred.end()) {
            starred.emplace_back(block.color, 1);
        } else {
            ++it->second;
        }
    }
    for (const auto& [color, count] : starred) {
        if (auto* d = MakeRow<MatchWinConditionDisplay>(rows.match, container)) {
            d->Initialize(color, count, false, true, inLevel);
            keep(d);
        }
    }
    // and last the star times, on the start screen of a story level.
    if (!inLevel && level.LevelType() == LevelInterface::Type::Story) {
        if (auto* d = MakeRow<StarRequirementsWinConditionDisplay>(rows.stars, container)) {
            d->Initialize(level);
            keep(d);
        }
    }
}

engine::UIText* WinConditionRows::TextOfChild(engine::GameObject* object, size_t index) {
    if (object == nullptr || index >= object->ChildCount()) {
        return nullptr;
    }
    return object->GetChild(index)->GetComponentInChildren<engine::UIText>(true);
}

void WinConditionRows::StackFromTop(engine::GameObject* container, float spacing) {
    if (container == nullptr) {
        return;
    }
    // The distance from the container's top edge down to the top of the next row. Inactive rows
    // add neither height nor spacing.
    float y = 0.0f;
    for (size_t i = 0; i < container->ChildCount(); ++i) {
        engine::ui::UIElement* row = engine::ui::UIElement::Of(container->GetChild(i));
        if (row == nullptr || !row->Owner()->ActiveSelf()) {
            continue;
        }
        // Only the row's own anchors move: what lies inside it keeps its place.
        const float height = row->Size().y;
        row->anchorMin = row->anchorMax = {0.5f, 1.0f};
        // The position is that of the pivot, so the part of the row above its pivot is subtracted
        // too. Two rows 40 high with pivot.y 0.5 and spacing 10 land at -20 and, with y at 50, at
        // -70.
        row->SetAnchoredPosition({0.0f, -y - (1.0f - row->pivot.y) * height});
        y += height + spacing;
    }
}

void WinConditionRows::LineUp(engine::GameObject* container, float spacing) {
    engine::ui::UIElement* box = engine::ui::UIElement::Of(container);
    if (box == nullptr) {
        return;
    }
    std::vector<engine::ui::UIElement*> items;
    float width = 0.0f;
    for (size_t i = 0; i < container->ChildCount(); ++i) {
        engine::ui::UIElement* item = engine::ui::UIElement::Of(container->GetChild(i));
        if (item != nullptr && item->Owner()->ActiveSelf()) {
            // Spacing counts between items, not after the last: three items 100 wide with spacing
            // 20 make 340.
            width += (items.empty() ? 0.0f : spacing) + item->Size().x;
            items.push_back(item);
        }
    }
    const float room = box->Size().x;
    // A group that fits gets scale 1, which also undoes the shrink of an earlier call. A width of
    // 340 in a room of 170 gives 0.5. Testing width > 0 keeps the division away from zero.
    const float fit = width > room && width > 0.0f ? room / width : 1.0f;
    container->SetLocalScale({fit, fit, 1.0f});
    // Positions are in unscaled units, since the container's scale shrinks items and gaps alike.
    // For the width of 340, x starts at -170, and centred pivots put the three items at -120, 0
    // and 120.
    float x = -width * 0.5f;
    for (engine::ui::UIElement* item : items) {
        const float w = item->Size().x;
        item->anchorMin = item->anchorMax = {0.5f, 0.5f};
        item->SetAnchoredPosition({x + item->pivot.x * w, 0.0f});
        x += w + spacing;
    }
}

}  // namespace pigmora
