/*
 * Draws the field as flat rectangles, reading positions and states afresh from the controller's
 * lists at each Submit and keeping none of its own. World positions go through Box to become
 * screen rectangles. The number after the layer rises from 0 for walls through suckers, held
 * colours and blocks to 4 for the marks, which keeps a mark apart from the block it belongs to.
 */
#include "game/gameplay/FieldRenderer.h"

#include "engine/render/DrawList.h"
#include "engine/scene/GameObject.h"
#include "game/core/Constants.h"
#include "game/gameplay/CubeRenderer.h"
#include "game/gameplay/CubeScript.h"
#include "game/gameplay/GameControlScript.h"
#include "game/gameplay/PlayField.h"
#include "game/gameplay/SuckerRenderer.h"
#include "game/gameplay/SuckerScript.h"

namespace pigmora {
namespace {

constexpr engine::Color WALL{0.32f, 0.34f, 0.40f, 1};
constexpr engine::Color SUCKER{0.75f, 0.78f, 0.85f, 1};
constexpr engine::Color REQUIRED_MARK{0.1f, 0.1f, 0.1f, 1};

// The rectangle is given by its corner, so half the pixel size is taken off the projected centre.
// At 40 pixels per unit a 1.0 by 1.5 box is 40 by 60 pixels, with its corner 20 and 30 pixels
// before the centre.
engine::ScreenRect Box(const engine::RenderContext& ctx, engine::Vector3 centre, float w, float h) {
    engine::Vector2 at = ctx.WorldToScreen(centre);
    float pw = w * ctx.pixelsPerUnit, ph = h * ctx.pixelsPerUnit;
    return {at.x - pw * 0.5f, at.y - ph * 0.5f, pw, ph};
}

}  // namespace

void FieldRenderer::Submit(engine::DrawList& list, const engine::RenderContext& ctx) {
    GameControlScript* c = controller.Get();
    if (c == nullptr) {
        return;
    }
    const int layer = sortingLayer;
    // Floor and walls stand where the layout puts them.
    list.AddFillRect(layer, 0, Box(ctx, {0.25f, -6.75f, 0}, 10.0f, 0.5f), WALL);
    // The inner faces lie at x = -4.25 and x = 4.75, and the floor's top at y = -6.5.
    list.AddFillRect(layer, 0, Box(ctx, {-4.5f, 0.5f, 0}, 0.5f, 15.0f), WALL);
    list.AddFillRect(layer, 0, Box(ctx, {5.0f, 0.5f, 0}, 0.5f, 15.0f), WALL);
    for (SuckerScript* s : c->Suckers()) {
        engine::Vector3 p = s->Owner()->Position();
        list.AddFillRect(layer, 1, Box(ctx, p, 1.0f, 1.5f), SUCKER);
        auto* r = s->Owner()->GetComponentInChildren<SuckerRenderer>(true);
        if (r != nullptr && r->holding) {
            list.AddFillRect(layer, 2, Box(ctx, p, 0.7f, 0.7f), Constants::ColorOf(r->heldColor));
        }
    }
    for (engine::GameObject* o : c->Blocks()) {
        const CubeScript* cube = GameControlScript::CubeOf(o);
        // A used block can still be in the registry, so it is passed over here.
        if (cube == nullptr || cube->used || !o->ActiveInHierarchy()) {
            continue;
        }
        engine::Vector3 p = o->Position();
        engine::Color color = Constants::ColorOf(cube->ColorType());
        list.AddFillRect(layer, 3, Box(ctx, p, PlayField::BLOCK_WIDTH, PlayField::BLOCK_HEIGHT),
                         color);
        // The win mark is tested first: a block that is both required and powered shows the dark
        // mark.
        if (cube->NeededForWin()) {
            list.AddFillRect(layer, 4, Box(ctx, p, 0.35f, 0.35f), REQUIRED_MARK);
        } else if (cube->IsPowered()) {
            list.AddFillRect(layer, 4, Box(ctx, p, 0.35f, 0.35f), engine::Color::White());
        }
    }
}

}  // namespace pigmora
