#include "game/gameplay/CubeRenderer.h"

#include "game/core/Constants.h"
#include "game/gameplay/GraphicsQualityController.h"

namespace pigmora {

void CubeRenderer::UpdateRenderer(bool neededForWin, bool powered, CubeColor color) {
    myColor = color;
    // A required block that is also powered shows the required mark only.
    showsRequiredMark = neededForWin;
    showsPowerMark = !neededForWin && powered;
    if (neededForWin && GraphicsQualityController::ShouldUseEffect(
                            GraphicsQualityController::EffectType::BLOCK_LIGHT)) {
        SetHaloActive({2, 2, 2}, Constants::ColorOf(color));
    }
}

void CubeRenderer::SetHaloActive(engine::Vector3 scale, engine::Color color) {
    haloActive = true;
    haloScale = scale;
    haloColor = color;
}

}  // namespace pigmora
