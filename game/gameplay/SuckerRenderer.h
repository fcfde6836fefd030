#pragma once
// The look of one sucker, below the sucker object, driving three children by index: 0 the
// halo (the light of a held block), 1 the body (empty, or showing the held block's colour), 2 a
// second sprite (the light at the nozzle). Suckers on the right wall are the left-hand art
// mirrored. A missing sprite or child draws nothing.

#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/core/CubeColor.h"

namespace engine {
class GameObject;
}

namespace pigmora {

class SuckerRenderer : public engine::Component {
  public:
    void SetFlipX(bool flip);
    void SetToEmptyVisuals();
    void HoldingBlockColor(CubeColor color, bool isPowered);

    // Builds the three children on the renderer's object, as the sucker template has them.
    static void BuildChildren(engine::GameObject& rendererObject);

    void Awake() override;
    void Start() override;

    bool flipX = false;
    bool flipXSet = false;  // a flip has been applied
    // What the sucker shows, as last set.
    bool holding = false;
    CubeColor heldColor = CubeColor::BLUE;
    bool heldPowered = false;
    bool haloActive = false;

  private:
    void Cache();
    engine::Handle<engine::SpriteRenderer> halo_, body_, second_;
    // Whether child 2's x is the mirror of the template's: flipping back restores it.
    bool secondMirrored_ = false;
};

}  // namespace pigmora
