#pragma once
// The play field's own pictures beside the blocks and suckers: the light behind blocks and
// suckers, the particles, the walls, the floor, the frame and the background, from the bundle
// "cube", filled once like the block tables (an empty slot draws nothing).

#include <memory>

#include "engine/render/Texture.h"

namespace pigmora {

class FieldArt {
  public:
    using SpritePtr = std::shared_ptr<const engine::Sprite>;

    static void Initialize();
    static void Reset();

    static SpritePtr halo;        // "Halo": a soft round light, drawn adding light
    static SpritePtr spark;       // "Spark": a bright four-pointed spark
    static SpritePtr particle;    // "Particle": a soft dot
    static SpritePtr wall;        // "Wall": one unit of wall
    static SpritePtr floor;       // "Floor": one unit of floor
    static SpritePtr frame;       // "BucketFrame": the field's frame, stretched as a nine-slice
    static SpritePtr background;  // "Background_game"

  private:
    static bool initialized;
};

}  // namespace pigmora
