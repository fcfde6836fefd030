#include "game/gameplay/SuckerRenderer.h"

#include "engine/scene/GameObject.h"
#include "game/gameplay/GraphicsQualityController.h"

namespace pigmora {

void SuckerRenderer::SetFlipX(bool flip) {
    if (flipXSet && flipX == flip) {
        return;
    }
    flipX = flip;
    flipXSet = true;
    ++flipsApplied;
    Owner()->SetLocalPosition({flip ? 0.5f : -0.5f, 0, 0});
}

void SuckerRenderer::SetToEmptyVisuals() {
    holding = false;
    haloActive = false;
}

void SuckerRenderer::HoldingBlockColor(CubeColor color, bool isPowered) {
    holding = true;
    heldColor = color;
    heldPowered = isPowered;
    haloActive = GraphicsQualityController::ShouldUseEffect(
        GraphicsQualityController::EffectType::SUCKER_LIGHT);
}

}  // namespace pigmora
