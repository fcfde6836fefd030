/*
 * Adds one tinted or plain block icon to its own object for each colour it is given; earlier icons
 * are not removed, so a second call extends the row.
 */
#include "game/ui/LevelStartBlockSpawnDisplay.h"

#include "engine/render/UI.h"
#include "engine/scene/GameObject.h"
#include "game/assets/CubeAssets.h"
#include "game/core/Constants.h"

namespace pigmora {

void LevelStartBlockSpawnDisplay::Initialize(const std::vector<CubeColor>& spawnColors) {
    if (requiredBlockImage == nullptr) {
        return;
    }
    for (CubeColor color : spawnColors) {
        engine::GameObject* icon = engine::Instantiate(*requiredBlockImage, Owner());
        if (icon == nullptr) {
            continue;
        }
        if (auto* image = icon->GetComponentInChildren<engine::UIImage>(true)) {
            image->sprite = CubeAssets::GetSpriteForColor(color);
            // Grey blocks share the white picture, tinted.
            image->color = color == CubeColor::GREY ? Constants::ColorOf(CubeColor::GREY)
                                                    : engine::Color::White();
            // A colour without a sprite has its image switched off instead of drawing a blank one.
            image->SetEnabled(image->sprite != nullptr);
        }
        // The new icon is already counted, so in an empty row the first lands at x = 140 and the
        // second at 180.
        const float c = static_cast<float>(Owner()->ChildCount());
        icon->SetLocalPosition({40.0f * c + 100.0f, 0.0f, 0.0f});
    }
}

}  // namespace pigmora
