#pragma once
// The look of one sucker, below the sucker object: mirrored on the right side, empty or showing
// the held block's colour. The sprites come with the visuals.

#include "engine/scene/Component.h"
#include "game/core/CubeColor.h"

namespace pigmora {

class SuckerRenderer : public engine::Component {
  public:
    void SetFlipX(bool flip);
    void SetToEmptyVisuals();
    void HoldingBlockColor(CubeColor color, bool isPowered);

    bool flipX = false;
    bool flipXSet = false;  // a flip has been applied
    int flipsApplied = 0;
    bool holding = false;
    CubeColor heldColor = CubeColor::BLUE;
    bool heldPowered = false;
    bool haloActive = false;
};

}  // namespace pigmora
