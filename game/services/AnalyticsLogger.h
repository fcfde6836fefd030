#pragma once
// Analytics calls. While the online services are available each call goes to the analytics
// service; before that it is only written to the debug log.

#include <cstdint>
#include <string_view>

namespace pigmora {

class AnalyticsLogger {
  public:
    static void SetScreen(std::string_view screen, std::string_view screenClass);
    // The level-start event; the level name is the level's string id (Story0, SurvivorSIX).
    static void LogLevelStart(std::string_view levelName);
    // The level-end event of a result screen: the level's string id, then the result (success
    // is whether stars were earned; the layout by its enumeration name).
    static void LogLevelComplete(std::string_view levelName, int32_t stars, int32_t points,
                                 float timeUsed, float timeRemaining,
                                 std::string_view suckerLayout);
    // A shared result: what was shared and the level's display text.
    static void LogShareEvent(std::string_view contentType, std::string_view levelId);
    // The economy's flows of gold and power-ups.
    static void LogGoldEarned(int32_t goldEarned);
    static void LogGoldSpent(int32_t goldSpent, std::string_view itemId);
    static void LogPowerupAcquired(std::string_view powerupId);
    static void LogPowerupUsed(std::string_view powerupId);
    // A claimed daily reward: "Daily" + the reward for the login reward, the challenge's own
    // description for a challenge.
    static void LogEarnRewardEvent(std::string_view rewardId);
};

}  // namespace pigmora
