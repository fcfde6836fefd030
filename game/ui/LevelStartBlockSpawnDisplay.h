#pragma once
// The start screen's row of the colours that will fall: one block icon per spawn colour, in
// the level's order (repeats included), 40 units apart.

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Templates.h"
#include "game/core/CubeColor.h"

namespace pigmora {

class LevelStartBlockSpawnDisplay : public engine::Component {
  public:
    // One colour icon; it holds an image.
    const engine::Template* requiredBlockImage = nullptr;

    void Initialize(const std::vector<CubeColor>& spawnColors);
};

}  // namespace pigmora
