/*
 * Bundles the spawn settings of a level so they can be applied in one call.
 */
#include "game/levels/SpawnInfo.h"

#include "game/levels/LevelImpl.h"

namespace pigmora {

SpawnInfo::SpawnInfo(ColorArrayRef spawnColors_, float blockSpawnFrequency_,
                     LevelInterface::SpawnLocation spawnLocation_, bool increaseFrequency_)
    : spawnColors(std::move(spawnColors_)),
      blockSpawnFrequency(blockSpawnFrequency_),
      spawnLocation(spawnLocation_),
      increaseFrequency(increaseFrequency_) {}

// Starts from a spawn frequency of 2 seconds that does not change over time.
SpawnInfo SpawnInfo::CreateDefault(ColorArrayRef spawnColors) {
    return SpawnInfo(std::move(spawnColors), 2.0f, LevelInterface::SpawnLocation::NORMAL, false);
}

// Overwrites all four settings on the level, which is handed this object's colour list itself, not
// a copy made here.
void SpawnInfo::ApplyToLevel(LevelImpl& level) const {
    level.SetSpawnFrequency(blockSpawnFrequency);
    level.SetSpawnLocation(spawnLocation);
    level.SetValidSpawnColors(spawnColors);
    level.SetIncreaseBlockSpawnFrequencyOverTime(increaseFrequency);
}

}  // namespace pigmora
