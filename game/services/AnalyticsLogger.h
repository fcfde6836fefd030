#pragma once
// The only path from the game to the analytics service. Every call does nothing unless the
// online services are available and LOGGING_ENABLED is set: nothing is queued for later.
// Texts that come from data files reach the service as JSON strings, escaped by the library.
//
// Events and parameters (the service's own names where it has one):
//   level_start            level_name
//   level_end              level_name, success, stars_earned, points_earned, time_used,
//                          time_remaining, sucker_layout
//   earn_virtual_currency  virtual_currency_name, value   (gold earned, power-ups acquired)
//   spend_virtual_currency item_name, virtual_currency_name, value   (gold spent, power-ups used)
//   tutorial_begin / tutorial_complete   item_name
//   share                  content_type, item_id
//   unlock_achievement     achievement_id   (earned rewards)
//   screen_view            screen_name, screen_class
//   user property "tester" = "true"

#include <cstdint>
#include <string_view>

namespace pigmora {

class AnalyticsLogger {
  public:
    // Off: the start-up switches the service's collection off too.
    static bool LOGGING_ENABLED;

    static void SetScreen(std::string_view screen, std::string_view screenClass);
    static void SetTesterProperty();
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
    // `count` power-ups of one kind were acquired at once.
    static void LogPowerupAcquired(std::string_view powerupId, int32_t count = 1);
    static void LogPowerupUsed(std::string_view powerupId);
    static void LogTutorialStarted(std::string_view tutorialName);
    static void LogTutorialComplete(std::string_view tutorialName);
    // A daily login reward ("Daily" + its description) or a daily-challenge reward.
    static void LogEarnRewardEvent(std::string_view rewardId);
};

}  // namespace pigmora
