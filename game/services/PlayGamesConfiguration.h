#pragma once
// Achievements. Until the game-services platform joins, each call is only written to the
// debug log.

#include <cstdint>
#include <string_view>
#include <vector>

#include "game/core/CubeColor.h"
#include "sdk/GameServices.h"

namespace pigmora {

class PlayGamesConfiguration {
  public:
    static constexpr std::string_view ACH_MATCH_4 = "ACH_MATCH_4";
    static constexpr std::string_view ACH_MATCH_5 = "ACH_MATCH_5";
    static constexpr std::string_view ACH_MATCH_6 = "ACH_MATCH_6";

    // Starts the game-services platform for this run (the start-up's step after the services'
    // check); once is enough.
    static void Initialize();
    static bool IsInitialized() { return initialized; }
    // Back to the start of a run (tests).
    static void Reset();

    static void UnlockAchievement(std::string_view id);
    // The player is signed in to the game services.
    static bool Authenticated();
    // Posts a score to a leaderboard while signed in; the answer is not waited for.
    static void ReportLeaderboardScore(int64_t value, std::string_view leaderboardId);
    // The special modes' leaderboards, one per mode and layout (LB_Survivor_SIX ...), as the
    // platform is told of them: the platform id is the key. Survivor and Time Attack keep the
    // larger score (time survived, points), Time Challenge the smaller (time to the target).
    static std::vector<sdk::LeaderboardDefinition> LeaderboardDefinitions();
    // Counts one cleared block towards the per-colour match achievements.
    static void IncrementMatch(CubeColor color, bool isPowered);

  private:
    static bool initialized;
};

}  // namespace pigmora
