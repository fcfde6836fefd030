#pragma once
// One block of the nine-column starting grid: column x (0 at the left wall to 8 at the right),
// row y (0 on the floor, upwards), colour, and whether clearing it is required for the win.

#include <cstdint>

#include "engine/io/Guid.h"
#include "game/core/CubeColor.h"

namespace pigmora {

class StartingBlock {
  public:
    // Each definition gets a GUID of its own; the block made from it carries it.
    StartingBlock();

    engine::Guid guid;
    int32_t x = 0;
    int32_t y = 0;
    CubeColor color = CubeColor::BLUE;
    bool requiredForLevelWin = false;
};

}  // namespace pigmora
