/*
 * Turns a spawn request into a block parented to the bucket, in one of two ways. A tick spawn
 * picks colour, column and power itself and starts the fade-in, while a starting-block spawn takes
 * its values from the definition. Both work in field coordinates and subtract the bucket offset
 * only when placing the block. The colour list and the rotation pointer carry over from one tick
 * spawn to the next; starting blocks touch neither.
 */
#include "game/gameplay/CubeSpawner.h"

#include "engine/io/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Random.h"
#include "engine/scene/Templates.h"
#include "game/gameplay/CubeScript.h"
#include "game/gameplay/GameControlScript.h"
#include "game/levels/StartingBlock.h"

namespace pigmora {

CubeSpawner::CubeSpawner(const engine::Template* cubeTemplate_,
                         LevelInterface::SpawnLocation spawnLocation_, engine::GameObject* bucket_)
    : cubeTemplate(cubeTemplate_),
      bucket(bucket_),
      baseColors(std::make_shared<ColorArray>(ColorArray{CubeColor::BLUE, CubeColor::RED,
                                                         CubeColor::YELLOW, CubeColor::PURPLE,
                                                         CubeColor::GREEN, CubeColor::ORANGE})),
      spawnLocation(spawnLocation_) {}

engine::GameObject* CubeSpawner::Spawn(GameControlScript* control) {
    // Checked before anything is instantiated, so an empty list leaves no uncoloured block in the
    // bucket and the modulo below never divides by zero.
    if (!baseColors || baseColors->empty()) {
        engine::Debug::LogError("No spawn colours: no block spawned");
        return nullptr;
    }
    if (cubeTemplate == nullptr) {
        return nullptr;
    }
    engine::GameObject* block = engine::Instantiate(*cubeTemplate, bucket.Get());
    if (block == nullptr) {
        return nullptr;
    }
    // The colour is chosen only once the block exists, so a failed instantiation does not use up a
    // turn of the rotation.
    const auto count = static_cast<int32_t>(baseColors->size());
    CubeColor color;
    if (spawnInOrder) {
        if (spawnColorPointer < 0 || spawnColorPointer >= count) {
            spawnColorPointer = 0;  // the list was replaced by a shorter one
        }
        color = (*baseColors)[static_cast<size_t>(spawnColorPointer)];
        // With the six default colours the pointer runs 0 to 5 and then returns to 0.
        spawnColorPointer = (spawnColorPointer + 1) % count;
    } else {
        color = (*baseColors)[static_cast<size_t>(engine::Random::Range(0, count))];
    }
    float x = 0.0f;
    switch (spawnLocation) {
        case LevelInterface::SpawnLocation::NORMAL:
            x = engine::Random::Range(xMin, xMax);
            break;
        case LevelInterface::SpawnLocation::LEFT:
            x = xMin;
            break;
        case LevelInterface::SpawnLocation::RIGHT:
            x = xMax;
            break;
        case LevelInterface::SpawnLocation::CENTER:
            x = (xMin + xMax) * 0.5f;
            break;
    }
    // For RIGHT, field (4.25, 7) becomes local (3.95, 6.825).
    block->SetLocalPosition({x - BUCKET_X, y - BUCKET_Y, z});
    CubeScript* cube = block->GetComponent<CubeScript>();
    if (cube == nullptr) {
        return block;
    }
    if (engine::Random::Range(0, 100) < poweredChance) {
        cube->SetPowered();
    }
    cube->InitializeAndFadeIn(color, control);
    return block;
}

// Needs no colour list, so it works even when the tick spawn would refuse. A definition at column
// 2, row 3 lies at field (-1.75, -3) and local (-2.05, -3.175).
engine::GameObject* CubeSpawner::Spawn(GameControlScript* control, const StartingBlock& blockDef) {
    if (cubeTemplate == nullptr) {
        return nullptr;
    }
    engine::GameObject* block = engine::Instantiate(*cubeTemplate, bucket.Get());
    if (block == nullptr) {
        return nullptr;
    }
    // Column 0 lies at field x -3.75, row 0 at field y -6.
    block->SetLocalPosition({xMin + static_cast<float>(blockDef.x) - BUCKET_X,
                             static_cast<float>(blockDef.y) - 6.0f - BUCKET_Y, z});
    if (CubeScript* cube = block->GetComponent<CubeScript>()) {
        cube->SetColorType(blockDef.color);
        cube->SetController(control);
        cube->SetNeededForWin(blockDef.requiredForLevelWin);
        cube->SetGuid(blockDef.guid);
        cube->InitialBlockInitialize();
    }
    return block;
}

}  // namespace pigmora
