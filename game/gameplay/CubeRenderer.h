#pragma once
// The look of one block, on a child of the block object. This keeps the state the block asks
// for (colour, marks, halo, fade-in, hidden); the sprites come with the visuals.

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "game/core/CubeColor.h"

namespace pigmora {

class CubeRenderer : public engine::Component {
  public:
    static constexpr float FADE_IN_TIME = 3.0f;

    void StartFadeIn() { colorLerpTime = 0.0f; }
    void UpdateColor(CubeColor color) { myColor = color; }
    void UpdateRenderer(bool neededForWin, bool powered, CubeColor color);
    void SetHaloActive(engine::Vector3 scale, engine::Color color);
    void ChangeHaloAlpha(float amount) { haloColor.a += amount; }
    void DisableRenderer() { visible = false; }

    CubeColor myColor = CubeColor::BLUE;
    float colorLerpTime = -1.0f;
    bool visible = true;
    bool showsRequiredMark = false;
    bool showsPowerMark = false;
    bool haloActive = false;
    engine::Vector3 haloScale{1, 1, 1};
    engine::Color haloColor = engine::Color::White();
};

}  // namespace pigmora
