#pragma once
// Builder record for the catalogue: what falls, how often and where.

#include "game/levels/LevelInterface.h"

namespace pigmora {

class LevelImpl;

class SpawnInfo {
  public:
    SpawnInfo(ColorArrayRef spawnColors, float blockSpawnFrequency,
              LevelInterface::SpawnLocation spawnLocation, bool increaseFrequency);

    // The given colours every 2.0 s at NORMAL places, without the speed-up.
    static SpawnInfo CreateDefault(ColorArrayRef spawnColors);
    void ApplyToLevel(LevelImpl& levelImpl) const;

    ColorArrayRef spawnColors;
    float blockSpawnFrequency;
    LevelInterface::SpawnLocation spawnLocation;
    bool increaseFrequency;
};

}  // namespace pigmora
