#pragma once
// Builder record for the catalogue: a level's requirements.

#include <cstdint>
#include <memory>

#include "game/core/ColorMap.h"

namespace pigmora {

class WinLoseConditions;

class WinLoseGenerator {
  public:
    WinLoseGenerator();

    // Naming one colour twice is a catalogue error: it is logged, the first count stays, and
    // the call answers false.
    bool AddMatchRequired(CubeColor colorToMatch, int32_t numToMatch);
    bool AddPoweredUseRequired(CubeColor poweredColor, int32_t numUses);
    void SetTargetScore(int32_t value) { score = value; }
    // New conditions sharing this generator's two maps.
    std::shared_ptr<WinLoseConditions> GetWinConditions() const;

    ColorMapRef numMatches;
    ColorMapRef numPoweredMatches;
    int32_t score = 0;
    bool clearLevel = false;
    int32_t timeLimit = 120;
};

}  // namespace pigmora
