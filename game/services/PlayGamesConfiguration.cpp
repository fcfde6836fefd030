/*
 * Passes achievement unlocks and leaderboard scores on to the game-services platform and tells
 * whether the player is signed in. The platform pointer is asked of ServicesManager on each call
 * and never kept, so an SDK installed or removed later takes effect at once. Unlocks and scores
 * write their debug line first, so it appears even when nobody is signed in.
 */
#include "game/services/PlayGamesConfiguration.h"

#include <string>

#include "engine/io/Log.h"
#include "engine/scene/EventLog.h"
#include "game/services/ServicesManager.h"
#include "sdk/GameServices.h"

namespace pigmora {

bool PlayGamesConfiguration::initialized = false;

void PlayGamesConfiguration::Initialize() {
    if (initialized) {
        return;
    }
    // Set before the platform is looked up, so a run without one warns once and not at each call.
    initialized = true;
    engine::EventLog::Write("service", "gameServices", {{"call", "gameServices"}});
    if (ServicesManager::GameServicesService() == nullptr) {
        engine::Debug::LogWarning("No game-services platform: nobody signs in");
    }
}

void PlayGamesConfiguration::Reset() {
    initialized = false;
}

void PlayGamesConfiguration::UnlockAchievement(std::string_view id) {
    engine::Debug::Log("Achievement unlock " + std::string(id));
    // The game-services platform is asked while the player is signed in; sign-in itself joins
    // with the game services.
    sdk::GameServices* services = ServicesManager::GameServicesService();
    if (services != nullptr && services->IsSignedIn()) {
        services->UnlockAchievement(id);
    }
}

bool PlayGamesConfiguration::Authenticated() {
    sdk::GameServices* services = ServicesManager::GameServicesService();
    return services != nullptr && services->IsSignedIn();
}

void PlayGamesConfiguration::ReportLeaderboardScore(int64_t value, std::string_view leaderboardId) {
    engine::Debug::Log("Leaderboard score " + std::to_string(value) + " to " +
                       std::string(leaderboardId));
    // Authenticated() also covers a missing platform, which is why the pointer below needs no null
    // check of its own.
    if (Authenticated()) {
        ServicesManager::GameServicesService()->ReportScore(leaderboardId, value);
    }
}

std::vector<sdk::LeaderboardDefinition> PlayGamesConfiguration::LeaderboardDefinitions() {
    std::vector<sdk::LeaderboardDefinition> out;
    for (const char* type : {"Survivor", "TimeChallenge", "TimeAttack"}) {
        for (const char* layout : {"EIGHT", "SIX", "FOUR", "THREE_L", "THREE_R", "TWO"}) {
            // Three modes times six layouts give 18 boards, e.g. key LB_TimeChallenge_SIX with the
            // title "TimeChallenge SIX".
            const std::string key = std::string("LB_") + type + "_" + layout;
            // The string_view makes == compare the characters; two const char* would compare
            // addresses.
            out.push_back({key, std::string(type) + " " + layout,
                           std::string_view(type) == "TimeChallenge"
                               ? sdk::ScoreOrder::SMALLER_IS_BETTER
                               : sdk::ScoreOrder::LARGER_IS_BETTER});
        }
    }
    return out;
}

void PlayGamesConfiguration::IncrementMatch(CubeColor color, bool isPowered) {
    engine::Debug::Log("Achievement match " + GetNameForColor(color) +
                       (isPowered ? " powered" : ""));
}

}  // namespace pigmora
