#pragma once
// What the bot sees of a running level, as a player sees the screen: every block with its
// colour, place, motion and marks; the suckers with what they hold; the settled field as a grid
// of columns; and what the level still asks for.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/scene/Math.h"
#include "engine/scene/Object.h"
#include "game/core/CubeColor.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

namespace pigmora {

class GameControlScript;
class SuckerScript;
class WinLoseChecker;

struct BlockSight {
    engine::Vector2 position;
    engine::Vector2 velocity;
    CubeColor color = CubeColor::BLUE;
    bool powered = false;
    bool settled = false;  // at rest on the floor or on settled blocks
    bool required = false;
};

struct SuckerSight {
    engine::Vector2 position;
    engine::Vector2 direction;  // into the field
    engine::Vector2 screen;     // where a finger presses it, in logical pixels
    bool holding = false;
    // It has shot and waits for every finger to lift before it pulls again.
    bool emptied = false;
    CubeColor heldColor = CubeColor::BLUE;
    bool heldPowered = false;
};

class FieldView {
  public:
    static constexpr int COLUMNS = 9;
    static constexpr int ROWS = 16;
    // Column 0's centre and row 0's centre in field coordinates.
    static constexpr float COLUMN0_X = -3.75f;
    static constexpr float ROW0_Y = -6.0f;
    // The row whose blocks stand on the lose line.
    static constexpr int LOSE_ROW = 12;

    // Reads the field of the controller; false when there is none.
    bool Read(GameControlScript& controller);
    // The suckers alone: what they hold changes from one frame to the next, and they are few.
    void ReadSuckers(GameControlScript& controller);

    static int ColumnOf(float x);
    static int RowOf(float y);

    struct Cell {
        bool filled = false;
        CubeColor color = CubeColor::BLUE;
        bool powered = false;
        bool required = false;
    };

    std::vector<BlockSight> blocks;  // not held, not cleared
    std::vector<SuckerSight> suckers;
    // The blocks of `blocks` that are not settled, in the same order: the only ones a sucker
    // pulls, so the only ones most decisions look at.
    std::vector<const BlockSight*> moving;
    std::array<std::array<Cell, ROWS>, COLUMNS> grid{};
    std::array<int, COLUMNS> height{};  // settled blocks' top row + 1, per column

    // Size of the group of one colour that a block of `color` landing at (column, row) would
    // join, counting itself; WHITE joins any neighbour.
    int GroupIfLanded(int column, int row, CubeColor color) const;
    int TallestColumn() const { return tallest; }
    // Black blocks the level wants gone (counted or marked): only powered effects clear them.
    bool NeedsEffects() const { return needsEffects; }

    // What the level still asks for, from its goal and the running state the HUD shows.
    struct Needs {
        std::array<int, 10> matches{};  // by colour value
        std::array<int, 10> powered{};
        int requiredLeft = 0;
        int scoreLeft = 0;
        bool timed = false;
        float timeLeft = 0.0f;
    } needs;

  private:
    struct Place {
        const SuckerScript* sucker = nullptr;
        engine::Vector3 local{};
        const engine::GameObject* parent = nullptr;
        const engine::Camera* camera = nullptr;
        engine::Vector3 cameraAt{};
        engine::Vector2 position{};
        engine::Vector2 screen{};
    };
    std::vector<Place> placesSeen;  // per sucker of `placesFor`
    engine::Handle<GameControlScript> placesFor;
    engine::Handle<GameControlScript> seenController;
    engine::Handle<WinLoseChecker> rules;
    int tallest = 0;
    bool needsEffects = false;
};

}  // namespace pigmora
