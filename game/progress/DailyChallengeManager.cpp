#include "game/progress/DailyChallengeManager.h"

#include "game/core/MyEventSystem.h"

namespace pigmora {

DailyChallengeManager::~DailyChallengeManager() {
    OnDestroy();
}

void DailyChallengeManager::Initialize() {
    // The day's list is drawn from the challenge catalogue, which does not exist yet: without
    // challenge data the set-up leaves the manager as it is.
}

void DailyChallengeManager::InitListeners() {
    if (listening) {
        return;
    }
    MyEventSystem::OnUsed.Subscribe(MatchAction::Of<&DailyChallengeManager::CheckMatch>(this));
    MyEventSystem::OnIncrementalPoints.Subscribe(
        IncrementalPointsAction::Of<&DailyChallengeManager::CheckScore>(this));
    listening = true;
}

void DailyChallengeManager::OnDestroy() {
    if (!listening) {
        return;
    }
    MyEventSystem::OnUsed.Unsubscribe(MatchAction::Of<&DailyChallengeManager::CheckMatch>(this));
    MyEventSystem::OnIncrementalPoints.Unsubscribe(
        IncrementalPointsAction::Of<&DailyChallengeManager::CheckScore>(this));
    listening = false;
}

void DailyChallengeManager::CheckMatch(engine::GameObject*) {
    // Without a day's list no cleared block counts.
}

void DailyChallengeManager::CheckScore(int) {
    // Without a day's list a points award asks for the daily set-up.
    if (!dailychallenges) {
        Initialize();
    }
}

}  // namespace pigmora
