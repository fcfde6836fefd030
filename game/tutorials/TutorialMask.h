#pragma once
// The darkening over the level while an in-level tutorial shows, with a clear round hole at
// the highlight. It is drawn from four rectangles around the hole and one small picture of the
// hole's square, in logical pixels, so it costs the same at any window size and needs no
// screen-sized texture.

#include <memory>

#include "engine/render/Texture.h"
#include "engine/render/UI.h"

namespace pigmora {

class TutorialMask : public engine::UIGraphic {
  public:
    static constexpr float DIM_ALPHA = 0.8f;

    TutorialMask();

    // The hole's centre in logical screen pixels and its radius; a radius of 0 darkens all.
    void SetHole(engine::Vector2 center, float radius);
    engine::Vector2 HoleCenter() const { return holeCenter; }
    float HoleRadius() const { return holeRadius; }

    void Submit(engine::DrawList& list, int layer, int order, float alpha) override;

    // The square picture of a hole of the radius: white outside the circle, clear inside,
    // with a one-pixel soft edge. Made once per radius and shared.
    static std::shared_ptr<const engine::Texture> HoleTexture(int radius);

  private:
    engine::Vector2 holeCenter{};
    float holeRadius = 0.0f;
};

}  // namespace pigmora
