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
    // The economy's flows of gold and power-ups.
    static void LogGoldEarned(int32_t goldEarned);
    static void LogGoldSpent(int32_t goldSpent, std::string_view itemId);
    static void LogPowerupAcquired(std::string_view powerupId);
    static void LogPowerupUsed(std::string_view powerupId);
};

}  // namespace pigmora
