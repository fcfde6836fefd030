#pragma once
// A block picture in menus and the HUD, driving two children of its object by index: 1 the
// block image, 2 the overlay (the required mark or the power icon). No halo, no fade.

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/core/CubeColor.h"

namespace pigmora {

class UICubeRenderer : public engine::Component {
  public:
    void UpdateRenderer(bool neededForWin, bool powered, CubeColor color);

    void Awake() override;

    engine::Handle<engine::UIImage> m_overlay;
    engine::Handle<engine::UIImage> m_blockImage;
    CubeColor myColor = CubeColor::BLUE;

  private:
    void Cache();
};

}  // namespace pigmora
