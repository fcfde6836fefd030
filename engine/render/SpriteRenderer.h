#pragma once
// A sprite in the world: drawn at its object's position, rotation and scale through the main
// camera, tinted by `color` (alpha included) and the object's group alpha. Negative scale
// mirrors as the flips do.

#include <memory>

#include "engine/render/RenderModule.h"
#include "engine/render/Texture.h"

namespace engine {

class SpriteRenderer : public Renderer {
  public:
    std::shared_ptr<const Sprite> sprite;
    Color color = Color::White();
    bool flipX = false;
    bool flipY = false;
    bool additive = false;  // glows and halos add light

    void Submit(DrawList& list, const RenderContext& context) override;
};

}  // namespace engine
