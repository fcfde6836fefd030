#pragma once
// What the store and the power-up menu share: the power-ups in id order, their names in the
// purchase popup, the six power-up groups their layouts set, and the parts of a power-up's
// group (its button, owned count and price).

#include <array>
#include <string>
#include <string_view>

#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "game/core/PowerUps.h"

namespace pigmora {

// One group per power-up, as a screen that lists them all holds them. The fields keep these
// names: the layouts set them by name on the store and on the power-up menu.
struct PowerupGroups {
    engine::Handle<engine::GameObject> bonusTime15;
    engine::Handle<engine::GameObject> bonusTime30;
    engine::Handle<engine::GameObject> bonusTime60;
    engine::Handle<engine::GameObject> powered25;
    engine::Handle<engine::GameObject> powered50;
    engine::Handle<engine::GameObject> powered100;

    // The power-up's group; none for NONE or while the layout has not set it.
    engine::GameObject* GroupOf(PowerUps::ID id) const;
};

class PowerupShop {
  public:
    static constexpr std::array<PowerUps::ID, 6> ALL = {
        PowerUps::ID::BONUS_TIME_15, PowerUps::ID::BONUS_TIME_30, PowerUps::ID::BONUS_TIME_60,
        PowerUps::ID::POWERED_25,    PowerUps::ID::POWERED_50,    PowerUps::ID::POWERED_100};

    // "15 seconds bonus time" ... by string id; empty for anything else.
    static std::string ToPopupName(std::string_view powerupId);
    // "bonustime15" ... ; empty for NONE.
    static std::string StringId(PowerUps::ID id);

    // The group's button: its first child (or the group itself when that is the button).
    static engine::ui::Button* ButtonOf(engine::GameObject* group);
    // Sets the text found in the group's child `index`.
    static void SetChildText(engine::GameObject* group, size_t index, const std::string& text);
    // Puts the power-up's badge on the button once.
    static void EnsureBadge(engine::ui::Button* button, PowerUps::ID id);
};

}  // namespace pigmora
