#pragma once
// A requirement to clear blocks of one colour: plain matches, Power Blocks, or the starred
// starting blocks. The block icon inside draws the colour with its mark; the text inside child
// 1 says "Clear 5" (or "Clear 3 Power Blocks") on the start screen and counts "2/5" in the HUD
// ("1/ 3" for Power Blocks).

#include <cstdint>

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/core/CubeColor.h"
#include "game/ui/IWinConditionDisplay.h"

namespace pigmora {

class MatchWinConditionDisplay : public engine::Component, public IWinConditionDisplay {
  public:
    CubeColor cubeColor = CubeColor::BLUE;
    int32_t requiredMatches = 0;
    int32_t lastMatches = 0;
    engine::Handle<engine::UIText> matchText;
    bool powered = false;
    bool requiredBlocks = false;

    void Initialize(CubeColor matchesColor, int32_t matchesCount, bool powered, bool requiredBlocks,
                    bool inLevel);
    void UpdateProgress(const WinLoseConditions& currentState) override;

    // The count this display shows for a state.
    int32_t CountIn(const WinLoseConditions& currentState) const;
};

}  // namespace pigmora
