#include "game/services/PlayGamesConfiguration.h"

#include <string>

#include "engine/io/Log.h"

namespace pigmora {

void PlayGamesConfiguration::UnlockAchievement(std::string_view id) {
    engine::Debug::Log("Achievement unlock " + std::string(id));
}

void PlayGamesConfiguration::IncrementMatch(CubeColor color, bool isPowered) {
    engine::Debug::Log("Achievement match " + GetNameForColor(color) +
                       (isPowered ? " powered" : ""));
}

}  // namespace pigmora
