#pragma once
// Analytics calls. Until the analytics service joins, each call is only written to the debug
// log.

#include <string_view>

namespace pigmora {

class AnalyticsLogger {
  public:
    static void SetScreen(std::string_view screen, std::string_view screenClass);
    // The level-start event; the level name is the level's string id (Story0, SurvivorSIX).
    static void LogLevelStart(std::string_view levelName);
};

}  // namespace pigmora
