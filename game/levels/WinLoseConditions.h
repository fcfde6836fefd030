#pragma once
// One record for three roles: a level's requirements, the conditions of a star, and the running
// state of one attempt.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/core/ColorMap.h"
#include "game/levels/StartingBlock.h"

namespace pigmora {

class BlockGenerator;

class WinLoseConditions {
  public:
    WinLoseConditions();

    int32_t score = 0;
    ColorMapRef numMatches;
    ColorMapRef numPoweredMatches;
    ColorMapRef numMatchesToLose;
    // 0 or less: no time limit, the clock counts up.
    int32_t timeLimitSeconds = 0;
    int32_t timeUsedLimit = 0;
    bool clearLevel = false;
    std::vector<StartingBlock> startingBlocks;

    // Generates the starting blocks from the generator, if one is set and the list is still
    // empty; so a generated layout is made once and kept for every later attempt.
    void InitializeForGame();
    void SetBlockGenerator(std::shared_ptr<BlockGenerator> blockGenerator);
    const std::shared_ptr<BlockGenerator>& GetBlockGenerator() const { return blockGenerator; }

  private:
    std::shared_ptr<BlockGenerator> blockGenerator;
};

}  // namespace pigmora
