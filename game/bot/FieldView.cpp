/*
 * Reduces a running level to plain data the bot can score: loose and settled blocks, a grid of the
 * settled ones with column heights, the suckers, and what is still missing for a win. Read
 * rebuilds all of it and ends up calling ReadSuckers, which BotPlayer also calls alone between
 * full looks, when the blocks and needs stay as the last Read left them. GroupIfLanded answers
 * from the grid of that last Read. The pointers in `moving` lead into `blocks`, so they hold only
 * until the next Read.
 */
#include "game/bot/FieldView.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GameObject.h"
#include "game/gameplay/CubeScript.h"
#include "game/gameplay/GameControlScript.h"
#include "game/gameplay/SuckerScript.h"
#include "game/gameplay/SuckerState.h"
#include "game/gameplay/WinLoseChecker.h"

namespace pigmora {
namespace {

// A missing map and a missing colour both count as zero, so a goal that doesn't mention a colour
// asks for none of it.
int Count(const ColorMapRef& map, CubeColor color) {
    if (!map) {
        return 0;
    }
    auto it = map->find(color);
    return it != map->end() ? it->second : 0;
}

}  // namespace

// Rounds to the nearest column centre: 2.4 units right of column 0 is column 2, 2.6 is column 3.
// Clamping makes the result a valid index into `grid` and `height` even for a block outside the
// walls.
int FieldView::ColumnOf(float x) {
    return std::clamp(static_cast<int>(std::lround(x - COLUMN0_X)), 0, COLUMNS - 1);
}

// Bounded below only; a caller must compare the row with ROWS before indexing the grid.
int FieldView::RowOf(float y) {
    return std::max(0, static_cast<int>(std::lround(y - ROW0_Y)));
}

// Keeps the controller's order, because BotPlayer matches its fingers, intents and hold times to
// suckers by index.
void FieldView::ReadSuckers(GameControlScript& controller) {
    suckers.clear();
    engine::Camera* camera = engine::Camera::Main();
    const engine::Vector3 cameraAt =
        camera != nullptr ? camera->Owner()->Position() : engine::Vector3{};
    const auto& all = controller.Suckers();
    // The places are kept by address, and a new level may put its objects where the last one's
    // were: they are forgotten with the level (the handle knows the old controller is gone).
    if (placesFor.Get() != &controller) {
        placesFor = &controller;
        placesSeen.clear();
    }
    placesSeen.resize(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        SuckerScript* sucker = all[i];
        SuckerSight s;
        // Suckers stay where the layout put them: their world and screen points are worked out
        // again only when the sucker, its place or the camera is not the one seen last.
        Place& seen = placesSeen[i];
        const engine::GameObject* owner = sucker->Owner();
        if (seen.sucker != sucker || seen.local != owner->LocalPosition() ||
            seen.parent != owner->Parent() || seen.camera != camera || seen.cameraAt != cameraAt) {
            const engine::Vector3 p = owner->Position();
            seen = {sucker, owner->LocalPosition(), owner->Parent(), camera, cameraAt, {p.x, p.y},
                    {}};
            if (camera != nullptr) {
                const engine::Vector3 screen = camera->WorldToScreenPoint(p);
                seen.screen = {screen.x, screen.y};
            }
        }
        s.position = seen.position;
        s.screen = seen.screen;
        if (const SuckerState* state = sucker->State()) {
            s.direction = {state->suckDirection.x, state->suckDirection.y};
        }
        // A sucker still in its holding state but without its block is reported as emptied, not as
        // idle: BotPlayer answers that with a frame free of touches before it pulls again.
        if (const auto* holding = dynamic_cast<const HoldingBlockSuckerState*>(sucker->State())) {
            if (const CubeScript* held = holding->cubeScript.Get(); held && holding->HasBlock()) {
                s.holding = true;
                s.heldColor = held->ColorType();
                s.heldPowered = held->IsPowered();
            } else {
                s.emptied = true;
            }
        }
        suckers.push_back(s);
    }
}

bool FieldView::Read(GameControlScript& controller) {
    blocks.clear();
    moving.clear();
    for (auto& column : grid) {
        column.fill(Cell{});
    }
    height.fill(0);

    for (engine::GameObject* object : controller.Blocks()) {
        CubeScript* cube = GameControlScript::CubeOf(object);
        // A held block is reported through its sucker, so it must not also appear as a block in
        // the field.
        if (cube == nullptr || !cube->IsActive() || cube->IsHeld()) {
            continue;
        }
        BlockSight b;
        // A block's body holds its world place: no walk up the object tree for every block
        // in every frame.
        if (engine::Rigidbody2D* body = cube->Body()) {
            b.position = body->Position();
            b.velocity = body->Velocity();
        } else {
            const engine::Vector3 p = object->Position();
            b.position = {p.x, p.y};
        }
        b.color = cube->ColorType();
        b.powered = cube->IsPowered();
        b.required = cube->NeededForWin();
        // Both tests are needed: a block at rest for a moment with nothing beneath it still counts
        // as moving and stays out of the grid.
        b.settled = cube->IsStopped() && cube->IsBlockedBelow();
        blocks.push_back(b);
        if (b.settled) {
            const int c = ColumnOf(b.position.x);
            const int r = RowOf(b.position.y);
            if (r < ROWS) {
                grid[c][r] = {true, b.color, b.powered, b.required};
            }
            // Height is the row above the highest settled block, gaps included: blocks in rows 0
            // and 2 give 3. A block above the grid has no cell but still raises its column.
            height[c] = std::max(height[c], r + 1);
        }
    }

    // A separate pass, since growing `blocks` in the loop above could move its elements and leave
    // earlier pointers dangling.
    for (const BlockSight& b : blocks) {
        if (!b.settled) {
            moving.push_back(&b);
        }
    }
    ReadSuckers(controller);

    needs = Needs{};
    // The rules sit beside the controller for the whole level: found once per level.
    if (seenController.Get() != &controller) {
        seenController = &controller;
        rules = controller.Owner()->GetComponent<WinLoseChecker>();
    }
    if (WinLoseChecker* checker = rules.Get()) {
        if (const auto& goal = checker->levelRequirements) {
            const WinLoseConditions& now = checker->currentState;
            for (int c = 1; c <= 9; ++c) {
                const auto color = static_cast<CubeColor>(c);
                // Floored at zero: a goal of 5 with 3 made leaves 2, and with 7 made leaves 0
                // rather than a negative need.
                needs.matches[c] =
                    std::max(0, Count(goal->numMatches, color) - Count(now.numMatches, color));
                needs.powered[c] = std::max(
                    0, Count(goal->numPoweredMatches, color) - Count(now.numPoweredMatches, color));
            }
            int required = 0;
            for (const StartingBlock& b : goal->startingBlocks) {
                required += b.requiredForLevelWin ? 1 : 0;
            }
            needs.requiredLeft =
                std::max(0, required - static_cast<int>(now.startingBlocks.size()));
            needs.scoreLeft = std::max(0, goal->score - now.score);
            needs.timed = goal->timeLimitSeconds >= 1;
            needs.timeLeft = checker->countdown;
        }
    }
    tallest = *std::max_element(height.begin(), height.end());
    // Black blocks make effects necessary, either as a counted colour or as a marked block in the
    // grid. The search is skipped once the answer is known or no marked block is left to clear.
    needsEffects = needs.matches[static_cast<int>(CubeColor::BLACK)] > 0;
    for (int c = 0; c < COLUMNS && !needsEffects && needs.requiredLeft > 0; ++c) {
        for (const Cell& cell : grid[c]) {
            if (cell.filled && cell.required && cell.color == CubeColor::BLACK) {
                needsEffects = true;
                break;
            }
        }
    }
    return true;
}

// Flood fill from the landing cell, which counts itself: a block with no partner gives 1, one
// landing beside a row of two of its colour gives 3, and a cell outside the grid gives 0.
int FieldView::GroupIfLanded(int column, int row, CubeColor color) const {
    if (column < 0 || column >= COLUMNS || row < 0 || row >= ROWS) {
        return 0;
    }
    // WHITE matches across colours, so a white block landing between a red and a blue one counts
    // 3. Grey and black cells never join, not even for a landing block of their own colour.
    auto matches = [&](const Cell& cell) {
        return cell.filled &&
               (cell.color == color || color == CubeColor::WHITE ||
                cell.color == CubeColor::WHITE) &&
               cell.color != CubeColor::GREY && cell.color != CubeColor::BLACK;
    };
    // An explicit stack the size of the grid: the walk never recurses and never allocates.
    std::array<std::array<bool, ROWS>, COLUMNS> seen{};
    std::array<std::pair<int, int>, COLUMNS * ROWS> stack;
    size_t top = 0;
    stack[top++] = {column, row};
    seen[column][row] = true;
    int size = 0;
    while (top > 0) {
        auto [c, r] = stack[--top];
        ++size;
        const std::pair<int, int> next[] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
        for (auto [nc, nr] : next) {
            if (nc < 0 || nc >= COLUMNS || nr < 0 || nr >= ROWS || seen[nc][nr]) {
                continue;
            }
            if (matches(grid[nc][nr])) {
                // Marked when pushed, not when popped, so a cell enters the stack once at most and
                // the fixed size can't overflow.
                seen[nc][nr] = true;
                stack[top++] = {nc, nr};
            }
        }
    }
    return size;
}

}  // namespace pigmora
