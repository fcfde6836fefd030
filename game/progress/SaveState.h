#pragma once
// The root record copied to the cloud: the progress record and the economy record. A new one
// holds neither; loading fills the progress, the economy's first use fills the economy.

#include <memory>

namespace pigmora {

class GameState;
class PlayerEconomyState;

class SaveState {
  public:
    // Merges another copy (a cloud save) into this one. A side the other copy lacks adds
    // nothing.
    void MergeWith(const SaveState& other, bool isLocal);
    // Without progress of its own this takes `newState` as it is; otherwise merges it in.
    void MergeGameState(std::shared_ptr<GameState> newState, bool isLocal);
    void MergeEconomyState(std::shared_ptr<PlayerEconomyState> newState);

    // The progress of a new game, unless there is progress already: volumes from remote
    // configuration (each written to the progress file) and a listening daily-challenge
    // manager.
    void InitGameState();
    // A new economy, unless there is one: 100 gold, "levelGroup0" and the three six-sucker
    // layouts unlocked.
    void InitEconomy();

    const std::shared_ptr<PlayerEconomyState>& EconomyState() const { return economyState; }

    std::shared_ptr<GameState> gameState;

  private:
    std::shared_ptr<PlayerEconomyState> economyState;
};

}  // namespace pigmora
