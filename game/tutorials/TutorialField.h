#pragma once
// What the in-level tutorials look at: the level's live blocks in registry order and its
// suckers in layout order. The level play controller hands its own lists through this view;
// tests hand small fields built by hand.

#include <cstddef>

#include "game/core/CubeColor.h"

namespace pigmora {

struct TutorialBlock {
    // In the field: not held in a sucker, not cleared, its object active.
    bool active = true;
    // The object carries a block (its colour and marks below are meaningful).
    bool isBlock = true;
    CubeColor color = CubeColor::BLUE;
    // World height of the block's centre.
    float y = 0.0f;
    bool powered = false;
    // Something is right under it.
    bool blockedBelow = true;
};

class TutorialField {
  public:
    virtual ~TutorialField() = default;
    virtual size_t BlockCount() const = 0;
    virtual TutorialBlock Block(size_t index) const = 0;
    virtual size_t SuckerCount() const = 0;
    virtual bool IsSuckerHolding(size_t index) const = 0;
};

}  // namespace pigmora
