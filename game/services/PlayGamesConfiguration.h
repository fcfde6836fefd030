#pragma once
// The game-services platform as the game uses it: start-up with automatic sign-in (unless the
// player declined), the player's own sign-in and sign-out, and the three reports (unlock an
// achievement, add steps to an incremental one, post a leaderboard score).
//
// The platform ids behind the ACH_* and LB_* keys are settings; here each id is its key. The
// step counts of the incremental achievements are ACHIEVEMENT_STEPS below.
//
// The sign-in choice and the cloud copy belong to the progress, which sits above the services:
// it hands its part in through SetAccount (Globals::Load does).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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
    // Steps of the three tiers of each incremental family (plain colour matches, powered
    // matches, grey and black).
    static constexpr std::array<int32_t, 3> MATCH_STEPS = {50, 500, 2500};
    static constexpr std::array<int32_t, 3> POWERED_MATCH_STEPS = {5, 50, 250};
    static constexpr std::array<int32_t, 3> GREY_BLACK_MATCH_STEPS = {20, 200, 1000};

    // What the progress keeps for the account.
    struct Account {
        std::function<bool()> declinedSignIn;
        // Sets the choice and writes the progress file.
        std::function<void(bool)> setDeclinedSignIn;
        // A sign-in succeeded: read and merge the cloud copy.
        std::function<void()> onSignedIn;
    };
    static void SetAccount(Account account);

    // The platform has been started (before the first sign-in finishes).
    static bool Initialized() { return initialized; }
    // Starts the platform once and signs in unless the player declined.
    static void Initialize();
    // The player asked to sign in (sign-in popup, options): the earlier "no" is forgotten and
    // saved, then the platform is started or the player signed in.
    static void UserRequestLogIn();
    // The player signed out: remembered, so no automatic sign-in on later starts.
    static void SignOut();
    // The platform's local user is signed in.
    static bool Authenticated();

    // Reports 100 % progress; the answer is not waited for.
    static void UnlockAchievement(std::string_view id);
    // A cleared block: one frame later its colour's three tiers get one step each. Every
    // increment asked for in one frame goes to the store in one write.
    static void IncrementMatch(CubeColor color, bool isPowered);
    // Posts a score; the answer is not waited for.
    static void ReportLeaderboardScore(int64_t value, std::string_view leaderboardId);

    // The three keys a cleared block of `color` counts towards; none for other colours.
    static std::vector<std::string> MatchAchievements(CubeColor color, bool isPowered);
    // All 60 achievements and 18 leaderboards as the platform is told of them, in the game's
    // order. Survivor and Time Attack keep the larger score (time survived, points), Time
    // Challenge the smaller (time to the target).
    static std::vector<sdk::AchievementDefinition> AchievementDefinitions();
    static std::vector<sdk::LeaderboardDefinition> LeaderboardDefinitions();

    // Increments waiting for the next frame (tests, bench).
    static size_t PendingIncrements();
    // Not started, nothing pending, no account (tests).
    static void Reset();

  private:
    static void Authenticate();
    static void FlushIncrements();

    static bool initialized;
};

}  // namespace pigmora
