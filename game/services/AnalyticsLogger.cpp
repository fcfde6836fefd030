#include "game/services/AnalyticsLogger.h"

#include <string>
#include <vector>

#include "engine/io/Log.h"
#include "game/services/ServicesManager.h"
#include "sdk/Analytics.h"

namespace pigmora {
namespace {

// The analytics service while the services are available, else none.
sdk::Analytics* Service() {
    return ServicesManager::Available() ? ServicesManager::AnalyticsService() : nullptr;
}

void Event(std::string_view name, const std::vector<sdk::AnalyticsParameter>& parameters,
           const std::string& logText) {
    if (sdk::Analytics* analytics = Service()) {
        analytics->LogEvent(name, parameters);
    } else {
        engine::Debug::Log("Analytics " + logText);
    }
}

sdk::AnalyticsParameter Text(std::string_view name, std::string_view value) {
    return {std::string(name), std::string(value)};
}
sdk::AnalyticsParameter Number(std::string_view name, int64_t value) {
    return {std::string(name), value};
}

}  // namespace

void AnalyticsLogger::SetScreen(std::string_view screen, std::string_view screenClass) {
    if (sdk::Analytics* analytics = Service()) {
        analytics->SetCurrentScreen(screen, screenClass);
    } else {
        engine::Debug::Log("Analytics screen " + std::string(screen) + " / " +
                           std::string(screenClass));
    }
}

void AnalyticsLogger::LogLevelStart(std::string_view levelName) {
    Event(sdk::EVENT_LEVEL_START, {Text(sdk::PARAMETER_LEVEL_NAME, levelName)},
          "level start " + std::string(levelName));
}

void AnalyticsLogger::LogLevelComplete(std::string_view levelName, int32_t stars, int32_t points,
                                       float timeUsed, float timeRemaining,
                                       std::string_view suckerLayout) {
    Event(sdk::EVENT_LEVEL_END,
          {Text(sdk::PARAMETER_LEVEL_NAME, levelName),
           Number(sdk::PARAMETER_SUCCESS, stars > 0 ? 1 : 0),
           Number("stars_earned", stars),
           Number("points_earned", points),
           {"time_used", static_cast<double>(timeUsed)},
           {"time_remaining", static_cast<double>(timeRemaining)},
           Text("sucker_layout", suckerLayout)},
          "level end " + std::string(levelName) + " stars " + std::to_string(stars) + " points " +
              std::to_string(points));
}

void AnalyticsLogger::LogShareEvent(std::string_view contentType, std::string_view levelId) {
    Event(sdk::EVENT_SHARE,
          {Text(sdk::PARAMETER_CONTENT_TYPE, contentType), Text(sdk::PARAMETER_ITEM_ID, levelId)},
          "share " + std::string(contentType) + " " + std::string(levelId));
}

void AnalyticsLogger::LogGoldEarned(int32_t goldEarned) {
    Event(sdk::EVENT_EARN_VIRTUAL_CURRENCY,
          {Text(sdk::PARAMETER_VIRTUAL_CURRENCY_NAME, "gold"),
           Number(sdk::PARAMETER_VALUE, goldEarned)},
          "gold earned " + std::to_string(goldEarned));
}

void AnalyticsLogger::LogGoldSpent(int32_t goldSpent, std::string_view itemId) {
    Event(
        sdk::EVENT_SPEND_VIRTUAL_CURRENCY,
        {Text(sdk::PARAMETER_ITEM_NAME, itemId), Text(sdk::PARAMETER_VIRTUAL_CURRENCY_NAME, "gold"),
         Number(sdk::PARAMETER_VALUE, goldSpent)},
        "gold spent " + std::to_string(goldSpent) + " on " + std::string(itemId));
}

void AnalyticsLogger::LogPowerupAcquired(std::string_view powerupId) {
    Event(sdk::EVENT_EARN_VIRTUAL_CURRENCY,
          {Text(sdk::PARAMETER_VIRTUAL_CURRENCY_NAME, powerupId), Number(sdk::PARAMETER_VALUE, 1)},
          "power-up acquired " + std::string(powerupId));
}

void AnalyticsLogger::LogPowerupUsed(std::string_view powerupId) {
    Event(sdk::EVENT_SPEND_VIRTUAL_CURRENCY,
          {Text(sdk::PARAMETER_ITEM_NAME, powerupId),
           Text(sdk::PARAMETER_VIRTUAL_CURRENCY_NAME, powerupId), Number(sdk::PARAMETER_VALUE, 1)},
          "power-up used " + std::string(powerupId));
}

void AnalyticsLogger::LogEarnRewardEvent(std::string_view rewardId) {
    Event(sdk::EVENT_UNLOCK_ACHIEVEMENT, {Text(sdk::PARAMETER_ACHIEVEMENT_ID, rewardId)},
          "earn reward " + std::string(rewardId));
}

}  // namespace pigmora
