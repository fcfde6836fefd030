#pragma once
// The level scene as the editor would have made it: the block, sucker, floor, wall and
// floating-text templates, the camera that shows the whole field, the bucket, the level canvas
// and the controller object. Also the field's description for the event log and for dumps.

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/UIEvents.h"

namespace engine {
class GameObject;
class Scene;
class ScriptedInput;
}  // namespace engine

namespace pigmora {

class GameControlScript;

class PlayField {
  public:
    // Template names.
    static constexpr const char* CUBE_TEMPLATE = "Cube";
    static constexpr const char* SUCKER_TEMPLATE = "Sucker";
    static constexpr const char* FLOOR_TEMPLATE = "Floor";
    static constexpr const char* WALL_TEMPLATE = "Wall";
    static constexpr const char* POPUP_TEXT_TEMPLATE = "PointPopup";

    // Layers: blocks and walls on the default layer, the floor on layer 10 (the support probe
    // sees it, the neighbour probes do not), suckers on a layer of their own that only the
    // touch ray sees.
    static constexpr int FLOOR_LAYER = 10;
    static constexpr int SUCKER_LAYER = 8;

    // Block body, about one unit square. Box2D keeps a skin of 0.01 round every polygon, so a
    // column of unit boxes stands taller than its row count: 0.98 high lets a full column of 13
    // rest with its top centre below the lose height (and the 14th above it). 0.95 wide leaves
    // room between neighbouring columns and the walls, so snapped blocks never press sideways
    // against each other and can fall asleep.
    static constexpr float BLOCK_WIDTH = 0.95f;
    static constexpr float BLOCK_HEIGHT = 0.98f;
    static constexpr float BLOCK_MASS = 1.0f;
    static constexpr float BLOCK_FRICTION = 0.2f;

    // Camera: centred on the field, wide enough for the suckers of every layout.
    static constexpr float CAMERA_X = 0.25f;
    static constexpr float CAMERA_Y = 0.0f;
    static constexpr float CAMERA_SIZE = 10.8f;

    static void RegisterTemplates();
    // Builds the level scene's objects; the controller sets the field up when it starts.
    static void BuildLevelScene(engine::Scene& scene);
    // Script actions: `sucker I [HOLD_SECONDS]` presses the sucker at index I of the layout (a
    // touch at its screen position, through `input`); `field FILE` writes Describe() as JSON.
    static void RegisterScriptActions(std::shared_ptr<engine::ScriptedInput> input);
    // The running level's controller, or none outside the level scene.
    static GameControlScript* FindController();

    // Block and sucker descriptions for the event bus's log.
    static void InstallEventLogDescriptions();
    // The whole field: every block and sucker, the score and the clocks.
    static nlohmann::ordered_json Describe(GameControlScript& controller);
};

}  // namespace pigmora
