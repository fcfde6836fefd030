#include "game/gameplay/GraphicsQualityController.h"

namespace pigmora {

bool GraphicsQualityController::ShouldUseEffect(EffectType) {
    return true;
}

void GraphicsQualityController::Start() {}

void GraphicsQualityController::Update() {}

}  // namespace pigmora
