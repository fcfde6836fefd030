/*
 * Turns game events into calls on the analytics service. The event methods build a parameter list
 * and pass it to Event(), while the screen and user property go to the service directly. Both
 * routes ask Service() afresh each time, so a call made before the services are available is lost,
 * and later ones get through without any set-up here. The only state is the LOGGING_ENABLED
 * switch.
 */
#include "game/services/AnalyticsLogger.h"

#include <string>
#include <vector>

#include "engine/io/Log.h"
#include "game/services/ServicesManager.h"
#include "sdk/Analytics.h"

namespace pigmora {
namespace {

// The analytics service while the services are available and logging is on, else none.
sdk::Analytics* Service() {
    // && binds tighter than ?:, so both conditions must hold before the service is fetched.
    // Callers must still test the result for null.
    return AnalyticsLogger::LOGGING_ENABLED && ServicesManager::Available()
               ? ServicesManager::AnalyticsService()
               : nullptr;
}

// The parameters are built by the caller before this check, so their texts are copied even when
// the event is then dropped.
void Event(std::string_view name, const std::vector<sdk::AnalyticsParameter>& parameters) {
    if (sdk::Analytics* analytics = Service()) {
        analytics->LogEvent(name, parameters);
    }
}

// Copies both views into owned strings, so the parameter does not depend on the caller's buffers.
sdk::AnalyticsParameter Text(std::string_view name, std::string_view value) {
    return {std::string(name), std::string(value)};
}
sdk::AnalyticsParameter Number(std::string_view name, int64_t value) {
    return {std::string(name), value};
}

}  // namespace

// Read on every call, so a change applies from the next event. BackendManager::Initialize only
// turns collection off when this is false; setting it back to true does not turn collection on
// there.
bool AnalyticsLogger::LOGGING_ENABLED = true;

void AnalyticsLogger::SetScreen(std::string_view screen, std::string_view screenClass) {
    if (sdk::Analytics* analytics = Service()) {
        analytics->SetCurrentScreen(screen, screenClass);
    }
}

// The value is the text "true", not a boolean.
void AnalyticsLogger::SetTesterProperty() {
    if (sdk::Analytics* analytics = Service()) {
        analytics->SetUserProperty("tester", "true");
    }
}

void AnalyticsLogger::LogTutorialStarted(std::string_view tutorialName) {
    Event(sdk::EVENT_TUTORIAL_BEGIN, {Text(sdk::PARAMETER_ITEM_NAME, tutorialName)});
}

void AnalyticsLogger::LogTutorialComplete(std::string_view tutorialName) {
    Event(sdk::EVENT_TUTORIAL_COMPLETE, {Text(sdk::PARAMETER_ITEM_NAME, tutorialName)});
}

void AnalyticsLogger::LogEarnRewardEvent(std::string_view rewardId) {
    Event(sdk::EVENT_UNLOCK_ACHIEVEMENT, {Text(sdk::PARAMETER_ACHIEVEMENT_ID, rewardId)});
}

void AnalyticsLogger::LogLevelStart(std::string_view levelName) {
    Event(sdk::EVENT_LEVEL_START, {Text(sdk::PARAMETER_LEVEL_NAME, levelName)});
}

// Success is derived from the stars: 0 stars sends 0, while 1 or 3 stars both send 1. The two
// times are widened to double, so they travel as numbers with their fractions.
void AnalyticsLogger::LogLevelComplete(std::string_view levelName, int32_t stars, int32_t points,
                                       float timeUsed, float timeRemaining,
                                       std::string_view suckerLayout) {
    Event(sdk::EVENT_LEVEL_END, {Text(sdk::PARAMETER_LEVEL_NAME, levelName),
                                 Number(sdk::PARAMETER_SUCCESS, stars > 0 ? 1 : 0),
                                 Number("stars_earned", stars),
                                 Number("points_earned", points),
                                 {"time_used", static_cast<double>(timeUsed)},
                                 {"time_remaining", static_cast<double>(timeRemaining)},
                                 Text("sucker_layout", suckerLayout)});
}

void AnalyticsLogger::LogShareEvent(std::string_view contentType, std::string_view levelId) {
    Event(sdk::EVENT_SHARE,
          {Text(sdk::PARAMETER_CONTENT_TYPE, contentType), Text(sdk::PARAMETER_ITEM_ID, levelId)});
}

void AnalyticsLogger::LogGoldEarned(int32_t goldEarned) {
    Event(sdk::EVENT_EARN_VIRTUAL_CURRENCY, {Text(sdk::PARAMETER_VIRTUAL_CURRENCY_NAME, "gold"),
                                             Number(sdk::PARAMETER_VALUE, goldEarned)});
}

// The amount is sent as given; the event name, not a sign, marks it as spending.
void AnalyticsLogger::LogGoldSpent(int32_t goldSpent, std::string_view itemId) {
    Event(sdk::EVENT_SPEND_VIRTUAL_CURRENCY, {Text(sdk::PARAMETER_ITEM_NAME, itemId),
                                              Text(sdk::PARAMETER_VIRTUAL_CURRENCY_NAME, "gold"),
                                              Number(sdk::PARAMETER_VALUE, goldSpent)});
}

void AnalyticsLogger::LogPowerupAcquired(std::string_view powerupId, int32_t count) {
    Event(sdk::EVENT_EARN_VIRTUAL_CURRENCY, {Text(sdk::PARAMETER_VIRTUAL_CURRENCY_NAME, powerupId),
                                             Number(sdk::PARAMETER_VALUE, count)});
}

// One call stands for one use, hence the fixed value 1. The id is sent both as the item and as the
// currency, matching the currency name LogPowerupAcquired uses.
void AnalyticsLogger::LogPowerupUsed(std::string_view powerupId) {
    Event(sdk::EVENT_SPEND_VIRTUAL_CURRENCY,
          {Text(sdk::PARAMETER_ITEM_NAME, powerupId),
           Text(sdk::PARAMETER_VIRTUAL_CURRENCY_NAME, powerupId), Number(sdk::PARAMETER_VALUE, 1)});
}

}  // namespace pigmora
