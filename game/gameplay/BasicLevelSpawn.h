#pragma once
// The fixed parts of the field (floor and two walls) and the suckers of a layout, returned in
// the layout's order (tutorials address suckers by their index in it).

#include <vector>

#include "engine/scene/Math.h"
#include "game/levels/LevelInterface.h"

namespace engine {
class GameObject;
struct Template;
}  // namespace engine

namespace pigmora {

class SuckerScript;

class BasicLevelSpawn {
  public:
    static constexpr float LEFT_POSITION = -4.75f;
    static constexpr float RIGHT_POSITION = 5.25f;
    static constexpr float Z = -1.0f;

    // A layout value outside the enumeration gets the SIX field.
    static std::vector<SuckerScript*> SpawnBasicLevel(const engine::Template* suckerTemplate,
                                                      const engine::Template* floorTemplate,
                                                      const engine::Template* wallTemplate,
                                                      LevelInterface::SuckerLayout suckerLayout,
                                                      engine::GameObject* bucket);

    // One side and height per sucker, in list order (false: left).
    struct Placement {
        bool right;
        float height;
    };
    static std::vector<Placement> LayoutPlacements(LevelInterface::SuckerLayout suckerLayout);

  private:
    static std::vector<SuckerScript*> Build(const engine::Template* suckerTemplate,
                                            engine::GameObject* bucket,
                                            const std::vector<Placement>& placements);
    static SuckerScript* MakeSucker(const engine::Template* suckerTemplate,
                                    engine::GameObject* bucket, bool right, float height);
};

}  // namespace pigmora
