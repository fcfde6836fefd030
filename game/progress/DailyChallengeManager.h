#pragma once
// The player's daily-challenge state, saved inside the progress record: the day's challenges,
// the day of the last visit and the login streak. The daily set-up and the challenge progress
// join with the daily challenges; this is the record and its listener lifecycle, which
// progress merging relies on.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/scene/GameObject.h"
#include "game/progress/DateTimes.h"

namespace pigmora {

class DailyChallenge;

class DailyChallengeManager {
  public:
    DailyChallengeManager() = default;
    // Listeners point at this object, so it is neither copied nor moved.
    DailyChallengeManager(const DailyChallengeManager&) = delete;
    DailyChallengeManager& operator=(const DailyChallengeManager&) = delete;
    ~DailyChallengeManager();

    // The daily set-up, run when the menu starts and when a merged record hands its manager
    // over. It fills the day's list once the challenge catalogue exists.
    void Initialize();
    // Listens to cleared blocks and awarded points; a second call adds nothing.
    void InitListeners();
    // Stops listening (a merge retires this manager).
    void OnDestroy();
    bool IsListening() const { return listening; }

    int32_t GetLoginStreak() const { return loginStreak; }
    bool AcceptedDailyReward() const { return acceptedDailyReward; }
    void SetAcceptedDailyReward(bool value) { acceptedDailyReward = value; }

    // Members, in declaration order of the record. No list until the first daily set-up.
    std::optional<std::vector<std::shared_ptr<DailyChallenge>>> dailychallenges;
    // The local calendar day of the last daily set-up; "never" at first.
    DateTime lastLogin = DateTimes::MinValue();
    int32_t loginStreak = 0;

  private:
    void CheckMatch(engine::GameObject* block);
    void CheckScore(int points);

    bool acceptedDailyReward = false;
    bool listening = false;
};

}  // namespace pigmora
