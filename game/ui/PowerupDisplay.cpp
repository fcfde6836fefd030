#include "game/ui/PowerupDisplay.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/assets/CubeAssets.h"
#include "game/core/Constants.h"

namespace pigmora {

bool PowerupDisplay::LabelFor(PowerUps::ID powerup, const char*& label, CubeColor& color) {
    switch (powerup) {
        case PowerUps::ID::BONUS_TIME_15:
            label = "15 SEC";
            color = CubeColor::BLUE;
            return true;
        case PowerUps::ID::BONUS_TIME_30:
            label = "30 SEC";
            color = CubeColor::RED;
            return true;
        case PowerUps::ID::BONUS_TIME_60:
            label = "60 SEC";
            color = CubeColor::YELLOW;
            return true;
        case PowerUps::ID::POWERED_25:
            label = "25%";
            color = CubeColor::BLUE;
            return true;
        case PowerUps::ID::POWERED_50:
            label = "50%";
            color = CubeColor::RED;
            return true;
        case PowerUps::ID::POWERED_100:
            label = "100%";
            color = CubeColor::YELLOW;
            return true;
        case PowerUps::ID::NONE:
            break;
    }
    return false;
}

void PowerupDisplay::Initialize(PowerUps::ID powerup) {
    const char* label = nullptr;
    CubeColor color = CubeColor::BLUE;
    if (!LabelFor(powerup, label, color)) {
        return;
    }
    if (engine::UIText* text = labelText.Get()) {
        text->text = label;
    }
    if (engine::UIImage* image = backingBlock.Get()) {
        CubeAssets::Initialize();
        // Without the block art the badge still shows its colour, as a plain tile.
        if (SpritePtr sprite = CubeAssets::GetSpriteForColor(color)) {
            image->sprite = sprite;
            image->color = engine::Color::White();
        } else {
            Constants::Init();
            image->sprite = nullptr;
            image->color = Constants::ColorOf(color);
        }
    }
}

PowerupDisplay* PowerupDisplay::Create(engine::GameObject* parent, PowerUps::ID powerup) {
    const engine::Template* t =
        AssetLoadHelper::LoadTemplateFromBundle(AssetLoadHelper::TEMPLATES_BUNDLE, TEMPLATE_NAME);
    if (t == nullptr) {
        return nullptr;
    }
    engine::GameObject* badge = engine::Instantiate(*t, parent);
    if (badge == nullptr) {
        return nullptr;
    }
    auto* display = badge->GetComponentInChildren<PowerupDisplay>(true);
    if (display != nullptr) {
        display->Initialize(powerup);
    }
    return display;
}

}  // namespace pigmora
