/*
 * Turns an object's sprite into one draw command in logical screen pixels, sized by its scale and
 * placed by its pivot; without a sprite it adds nothing.
 */
#include "engine/render/SpriteRenderer.h"

#include <cmath>

#include "engine/scene/GameObject.h"

namespace engine {

void SpriteRenderer::Submit(DrawList& list, const RenderContext& ctx) {
    if (!sprite) {
        return;
    }
    GameObject* o = Owner();
    Vector3 scale = o->LossyScale();
    Vector2 world = sprite->WorldSize();
    float w = world.x * std::abs(scale.x) * ctx.pixelsPerUnit;
    float h = world.y * std::abs(scale.y) * ctx.pixelsPerUnit;
    Vector2 at = ctx.WorldToScreen(o->Position());
    Vector2 pivot = sprite->Pivot();
    // A flip and a negative scale cancel out: flipX with scale.x = -1 draws unmirrored.
    bool fx = flipX != (scale.x < 0), fy = flipY != (scale.y < 0);
    // A mirrored sprite mirrors about its pivot, as the object's scale would.
    float px = fx ? 1.0f - pivot.x : pivot.x;
    float py = fy ? 1.0f - pivot.y : pivot.y;
    // With at.x 540, px 0.5 and w 100 the left edge is 490.
    ScreenRect r{at.x - px * w, at.y - py * h, w, h};
    Color c = color.WithAlpha(color.a * ctx.alpha);
    if (DrawCommand* cmd = list.AddSprite(sortingLayer, sortingOrder, sprite->GetTexture(),
                                          sprite->Rect(), r, c, o->Rotation(), at, fx, fy)) {
        cmd->additive = additive;
    }
}

}  // namespace engine
