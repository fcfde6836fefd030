#pragma once
// The effects of powered blocks. The level play controller owns one and hands it every powered
// block cleared as counted. The effects themselves arrive with the powered-block rules; until
// then a powered block clears like any other.

namespace engine {
class GameObject;
}

namespace pigmora {

class GameControlScript;

class PowerUp {
  public:
    explicit PowerUp(GameControlScript* gcs) : gcs(gcs) {}
    // Runs the effect of the block's colour.
    void OnPowerup(engine::GameObject* cube);

    int dispatched = 0;  // powered blocks handed over so far

  private:
    GameControlScript* gcs;
};

}  // namespace pigmora
