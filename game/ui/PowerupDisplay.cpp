/*
 * Turns a power-up id into a label and a colour through one table, and puts them on the badge's
 * text and block. Create instantiates the template and passes the new badge through Initialize,
 * which gets both values from LabelFor. An id outside the table changes nothing.
 */
#include "game/ui/PowerupDisplay.h"

#include <array>

#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/assets/CubeAssets.h"
#include "game/core/Constants.h"

namespace pigmora {

namespace {

struct Badge {
    PowerUps::ID id;
    const char* label;
    CubeColor color;
};

// Within each kind the colours go blue, red, yellow from the smallest power-up up.
constexpr std::array<Badge, 6> BADGES = {{
    {PowerUps::ID::BONUS_TIME_15, "15 SEC", CubeColor::BLUE},
    {PowerUps::ID::BONUS_TIME_30, "30 SEC", CubeColor::RED},
    {PowerUps::ID::BONUS_TIME_60, "60 SEC", CubeColor::YELLOW},
    {PowerUps::ID::POWERED_25, "25%", CubeColor::BLUE},
    {PowerUps::ID::POWERED_50, "50%", CubeColor::RED},
    {PowerUps::ID::POWERED_100, "100%", CubeColor::YELLOW},
}};

}  // namespace

// The outputs are written only on a match, so after false they still hold the caller's values.
bool PowerupDisplay::LabelFor(PowerUps::ID powerup, const char*& label, CubeColor& color) {
    for (const Badge& badge : BADGES) {
        if (badge.id == powerup) {
            label = badge.label;
            color = badge.color;
            return true;
        }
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
            // White leaves the sprite's own colours untinted, and clears the tint a previous plain
            // tile may have left.
            image->color = engine::Color::White();
        } else {
            Constants::Init();
            // Drops any earlier sprite, so the flat colour is not drawn through old art when a
            // badge is initialised again.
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
    // The component is looked for in the whole badge, so the template may carry it below its root.
    // The result is null if it has none.
    auto* display = badge->GetComponentInChildren<PowerupDisplay>(true);
    if (display != nullptr) {
        display->Initialize(powerup);
    }
    return display;
}

}  // namespace pigmora
