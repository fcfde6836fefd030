#pragma once
// The effects of powered blocks. The level play controller owns one and hands it every powered
// block cleared as counted (MyEventSystem::OnPowerup). Each colour clears blocks in a shape with
// a delay that grows with distance, throws blocks about, scores what it destroys, plays a sound
// and shows a burst. The timed clears are counted clears, so a powered block caught in an effect
// sets off its own effect in turn.

#include <array>
#include <cstddef>
#include <cstdint>

namespace engine {
class Collider2D;
class GameObject;
}  // namespace engine

namespace pigmora {

class CubeScript;
class GameControlScript;

class PowerUp {
  public:
    // At most this many colliders per shape query; a query that overlaps more sees only these.
    static constexpr size_t MAX_VICTIMS = 50;
    // The clearing wave of the line effects runs outward at 8 units per second.
    static constexpr float CLEAR_DELAY_PER_UNIT = 0.125f;
    // Blocks this close to a volcano, bomb or implosion are cleared, after CLOSE_CLEAR_DELAY.
    static constexpr float CLOSE_DISTANCE = 1.1f;
    static constexpr float CLOSE_CLEAR_DELAY = 0.25f;
    static constexpr float VOLCANO_FORCE = 1750.0f;
    // The volcano pushes by 1 / distance. Blocks in the field are never closer than about one
    // unit; a block closer than this (one overlapping the powered block, at worst at distance 0)
    // gets the push of this distance instead of an endless one.
    static constexpr float VOLCANO_MIN_DISTANCE = 0.5f;
    static constexpr float BOMB_RADIUS = 2.0f;
    static constexpr float BOMB_FORCE = 1000.0f;
    static constexpr float IMPLODE_RADIUS = 4.0f;
    static constexpr float IMPLODE_FORCE = -1000.0f;
    static constexpr float WHITE_RADIUS = 1.5f;
    static constexpr int BLACK_TIME = 10;
    static constexpr int GREY_TIME = 5;

    explicit PowerUp(GameControlScript* gcs) : gcs(gcs) {}

    // Runs the effect of the block's colour.
    void OnPowerup(engine::GameObject* cube);

    // One effect each; the argument is the powered block.
    void ClearColumn(engine::GameObject* cube);
    void ClearRow(engine::GameObject* cube);
    void ClearX(engine::GameObject* cube);
    void VolcanoPowerup(engine::GameObject* cube);
    void BombPowerup(engine::GameObject* cube);
    void Implode(engine::GameObject* cube);
    void WhitePower(engine::GameObject* cube);
    void AddTime(engine::GameObject* cube);

  private:
    using Victims = std::array<engine::Collider2D*, MAX_VICTIMS>;

    // Timed clears along a line through the block (a thin box query); scores the blocks hit
    // and the powered block once more.
    void ClearLine(engine::GameObject* cube, float width, float height, bool column);
    // Pushes every block within `radius` along the line from the powered block (outward for a
    // positive force) and clears those within CLOSE_DISTANCE; scores them and the powered block
    // once more.
    void Blast(engine::GameObject* cube, float radius, float force);
    // Copies the query's hits out of the shared buffer: the effects of blocks powered while the
    // hits are walked query into the same buffer.
    static size_t CopyHits(const Victims& from, int count, Victims& to);

    GameControlScript* gcs;
    // Reused result buffer of the shape queries.
    Victims potentialVictims{};
    // Shape queries see the default layer only: blocks live on layer 0.
    int32_t layerMask = 1;
};

}  // namespace pigmora
