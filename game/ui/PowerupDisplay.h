#pragma once
// The small power-up badge: a block of the power-up's colour with a short label on it
// ("15 SEC", "50%"), wherever a power-up is shown (store, power-up menu, rewards).

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/core/CubeColor.h"
#include "game/core/PowerUps.h"

namespace engine {
class GameObject;
}

namespace pigmora {

class PowerupDisplay : public engine::Component {
  public:
    static constexpr const char* TEMPLATE_NAME = "PowerupDisplay";

    engine::Handle<engine::UIImage> backingBlock;
    engine::Handle<engine::UIText> labelText;

    // Sets label and block for the id; NONE or an unknown id leaves the badge as it is.
    void Initialize(PowerUps::ID powerup);

    // What the badge shows for an id; false for NONE and unknown ids.
    static bool LabelFor(PowerUps::ID powerup, const char*& label, CubeColor& color);

    // A badge made from the template under `parent` and initialised; none when the template
    // is not available.
    static PowerupDisplay* Create(engine::GameObject* parent, PowerUps::ID powerup);
};

}  // namespace pigmora
