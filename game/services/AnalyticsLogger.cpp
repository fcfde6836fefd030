#include "game/services/AnalyticsLogger.h"

#include <string>

#include "engine/io/Log.h"

namespace pigmora {

void AnalyticsLogger::SetScreen(std::string_view screen, std::string_view screenClass) {
    engine::Debug::Log("Analytics screen " + std::string(screen) + " / " +
                       std::string(screenClass));
}

void AnalyticsLogger::LogLevelStart(std::string_view levelName) {
    engine::Debug::Log("Analytics level start " + std::string(levelName));
}

}  // namespace pigmora
