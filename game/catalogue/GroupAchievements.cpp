/*
 * Awards a group's achievement from the stored progress: the result passed in supplies only the
 * level type and number, and the stars are read again for each level of its group.
 */
#include "game/catalogue/GroupAchievements.h"

#include <string>
#include <string_view>

#include "game/catalogue/LevelFactory.h"
#include "game/catalogue/LevelGroup.h"
#include "game/levels/LevelImpl.h"
#include "game/progress/Globals.h"
#include "game/services/PlayGamesConfiguration.h"

namespace pigmora {

void GroupAchievements::CheckForThreeStarLevelGroupAchievement(
    const pigmora::GameState::LevelStats& levelStats) {
    if (levelStats.levelType != LevelInterface::Type::Story) {
        return;
    }
    const pigmora::GameState* gameState = Globals::GameState();
    auto group = LevelFactory::FindLevelGroup(levelStats.levelNum);
    if (gameState == nullptr || !group) {
        return;
    }
    for (const auto& level : group->GetLevels()) {
        // A level with no stored result ends the check just as one with two stars or fewer does.
        auto it = gameState->levelStats.find(level->LevelId());
        if (it == gameState->levelStats.end() || it->second.stars <= 2) {
            return;
        }
    }
    const std::string& id = group->GroupId();
    static constexpr std::string_view PREFIX = "levelGroup";
    // Exactly one digit from 0 to 8 may follow the prefix: "levelGroup8" unlocks, while
    // "levelGroup9" and "levelGroup10" do not.
    if (id.size() == PREFIX.size() + 1 && id.starts_with(PREFIX) && id.back() >= '0' &&
        id.back() <= '8') {
        PlayGamesConfiguration::UnlockAchievement("ACH_THREE_STARS_" + id);
    }
}

}  // namespace pigmora
