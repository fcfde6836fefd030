#pragma once
// Makes blocks: a falling block at every spawn tick (colour at random or in rotation, column by
// the level's spawn location, powered by chance), and one block per starting-block definition.

#include <cstdint>

#include "engine/scene/Object.h"
#include "game/core/ColorMap.h"
#include "game/levels/LevelInterface.h"

namespace engine {
class GameObject;
struct Template;
}  // namespace engine

namespace pigmora {

class GameControlScript;
class StartingBlock;

class CubeSpawner {
  public:
    // Field coordinates, before the bucket offset.
    static constexpr float xMin = -3.75f;
    static constexpr float xMax = 4.25f;
    static constexpr float y = 7.0f;
    static constexpr float z = -1.0f;
    // Field coordinates minus these are bucket coordinates (the bucket rests at this point).
    static constexpr float BUCKET_X = 0.3f;
    static constexpr float BUCKET_Y = 0.175f;

    CubeSpawner(const engine::Template* cubeTemplate, LevelInterface::SpawnLocation spawnLocation,
                engine::GameObject* bucket);

    void SetColors(ColorArrayRef colors) { baseColors = std::move(colors); }
    // The rotation pointer is kept.
    void SetSpawnInOrder(bool value) { spawnInOrder = value; }
    void SetPoweredSpawnChance(int32_t chance) { poweredChance = chance; }

    // A falling block, or none (logged) when there is no colour to give it.
    engine::GameObject* Spawn(GameControlScript* control);
    engine::GameObject* Spawn(GameControlScript* control, const StartingBlock& blockDef);

    const engine::Template* cubeTemplate;
    engine::Handle<engine::GameObject> bucket;
    ColorArrayRef baseColors;
    int32_t poweredChance = 0;  // percent
    LevelInterface::SpawnLocation spawnLocation;
    bool spawnInOrder = false;
    int32_t spawnColorPointer = 0;
};

}  // namespace pigmora
