#include "game/gameplay/PowerUp.h"

namespace pigmora {

void PowerUp::OnPowerup(engine::GameObject* cube) {
    if (cube != nullptr && gcs != nullptr) {
        ++dispatched;
    }
}

}  // namespace pigmora
