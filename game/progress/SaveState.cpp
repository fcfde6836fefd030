/*
 * Fills and merges the two halves of a save, progress and economy, each held by a shared pointer
 * that may be empty. Both merges take three cases in turn: an empty incoming side changes nothing,
 * an empty own side adopts the incoming record, and two present sides are merged by the record's
 * own MergeWith. The Init methods fill a missing side and leave a present one alone, so they can
 * follow a load.
 */
#include "game/progress/SaveState.h"

#include "game/progress/DailyChallengeManager.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/PlayerEconomyState.h"
#include "game/services/ServicesManager.h"

namespace pigmora {

void SaveState::MergeWith(const SaveState& other, bool isLocal) {
    MergeGameState(other.gameState, isLocal);
    MergeEconomyState(other.economyState);
}

void SaveState::MergeGameState(std::shared_ptr<GameState> newState, bool isLocal) {
    if (!newState) {
        return;
    }
    if (!gameState) {
        // The pointer is adopted, its contents are not copied: after MergeWith both SaveStates
        // hold the same record, and a change through one shows in the other.
        gameState = std::move(newState);
    } else {
        gameState->MergeWith(*newState, isLocal);
    }
}

void SaveState::MergeEconomyState(std::shared_ptr<PlayerEconomyState> newState) {
    if (!newState) {
        return;
    }
    if (!economyState) {
        economyState = std::move(newState);
    } else {
        economyState->MergeWith(*newState);
    }
}

void SaveState::InitGameState() {
    if (gameState) {
        return;
    }
    gameState = std::make_shared<GameState>();
    gameState->curGameVolume = Globals::SanitizeVolume(
        static_cast<float>(ServicesManager::GetDouble("initialSfxVolume")), "initialSfxVolume");
    Globals::LocalSave();
    gameState->curMusicVolume = Globals::SanitizeVolume(
        static_cast<float>(ServicesManager::GetDouble("initialMusicVolume")), "initialMusicVolume");
    Globals::LocalSave();
    gameState->dailyChallengeManager = std::make_shared<DailyChallengeManager>();
    gameState->dailyChallengeManager->InitListeners();
}

void SaveState::InitEconomy() {
    if (economyState) {
        return;
    }
    economyState = std::make_shared<PlayerEconomyState>(100, PlayerEconomyState::StashMap(),
                                                        PlayerEconomyState::UnlockMap());
    for (const char* id : {"levelGroup0", "Survivor6", "TimeAttack6", "TimeChallenge6"}) {
        economyState->Unlock(id);
    }
}

}  // namespace pigmora
