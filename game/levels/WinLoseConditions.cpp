/*
 * Gives each record its own colour maps and fills the starting blocks on demand.
 */
#include "game/levels/WinLoseConditions.h"

#include "game/levels/BlockGenerator.h"

namespace pigmora {

WinLoseConditions::WinLoseConditions()
    : numMatches(MakeColorMap()),
      numPoweredMatches(MakeColorMap()),
      numMatchesToLose(MakeColorMap()) {}

void WinLoseConditions::InitializeForGame() {
    // A layout already listed takes precedence, since a non-empty list stops generation.
    if (blockGenerator && startingBlocks.empty()) {
        blockGenerator->CreateBlocks(*this);
    }
}

void WinLoseConditions::SetBlockGenerator(std::shared_ptr<BlockGenerator> generator) {
    blockGenerator = std::move(generator);
}

}  // namespace pigmora
