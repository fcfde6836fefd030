#pragma once
// The story groups' achievements: a group whose levels all have three stars unlocks
// "ACH_THREE_STARS_levelGroupN". Asked after a story result has been stored.

#include "game/progress/GameState.h"

namespace pigmora {

class GroupAchievements {
  public:
    // Unlocks the group's three-star achievement once every level of the story group holding
    // the result's level has three stars in the stored progress.
    static void CheckForThreeStarLevelGroupAchievement(
        const pigmora::GameState::LevelStats& levelStats);
};

}  // namespace pigmora
