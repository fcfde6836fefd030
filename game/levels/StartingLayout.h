#pragma once
// Where a level's starting blocks go: one block per cell of the field. A level may list more
// than one block for a cell (generator bands that overlap, a file written by hand, a download
// that crowds thousands into the twenty rows); the first in list order takes the cell and every
// later one is left out. Blocks made on a taken cell would start inside each other and burst
// apart, and Box2D's contact and time-of-impact work grows with the square of such a crowd:
// 2,000 blocks in the twenty rows took seconds of wall time for their first second of play,
// laid out one per cell they take a few hundredths.

#include <cstddef>
#include <vector>

#include "game/levels/StartingBlock.h"

namespace pigmora {

struct StartingLayout {
    // The blocks that take their cell, in list order (pointers into the list laid out).
    std::vector<const StartingBlock*> inPlay;
    // Blocks on a cell an earlier one took.
    size_t leftOut = 0;

    static StartingLayout Of(const std::vector<StartingBlock>& blocks);
    // Blocks in play that the level requires to be cleared: what a win waits for.
    size_t RequiredInPlay() const;
};

}  // namespace pigmora
