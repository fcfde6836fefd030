/*
 * Fills the result screen of a special-mode run from Globals::lastLevelStats and posts the result
 * when the player is signed in. OnViewShown runs the shared set-up in BaseInitScreen, then sets
 * the note, the time and the title, which depend on the sign-in or the mode. The two static
 * functions work out the board's key and the value to post; either may come back empty, and then
 * nothing is sent.
 */
#include "game/ui/LeaderboardLevelComplete.h"

#include <cmath>
#include <limits>

#include "game/progress/Globals.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/PlayGamesConfiguration.h"
#include "game/ui/WinConditionRows.h"

namespace pigmora {
namespace {

// Truncated towards zero; a clock a level file made huge (or not a number) stays in range.
int64_t Truncate(double value) {
    // Converting a NaN or an out-of-range double to an integer is undefined in C++, so these cases
    // return before the cast is reached.
    if (std::isnan(value)) {
        return 0;
    }
    // The largest int64_t, 2^63 - 1, has no exact double and rounds up to 2^63, which no longer
    // fits; hence >= and not >.
    if (value >= static_cast<double>(std::numeric_limits<int64_t>::max())) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int64_t>::min())) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

}  // namespace

std::optional<std::string> LeaderboardLevelComplete::LeaderboardFor(
    LevelInterface::Type type, LevelInterface::SuckerLayout layout) {
    // Story is refused by its type, so the result does not depend on whether LevelTypeName has a
    // name for it.
    if (type == LevelInterface::Type::Story) {
        return std::nullopt;
    }
    const std::string_view typeName = LevelTypeName(type);
    const std::string_view layoutName = SuckerLayoutName(layout);
    if (typeName.empty() || layoutName.empty()) {
        return std::nullopt;
    }
    return "LB_" + std::string(typeName) + "_" + std::string(layoutName);
}

std::optional<int64_t> LeaderboardLevelComplete::LeaderboardValue(
    const GameState::LevelStats& stats) {
    switch (stats.levelType) {
        case LevelInterface::Type::TimeAttack:
            return stats.highScore;
        case LevelInterface::Type::TimeChallenge:
            // Lost (stacked too high) is no time to the target: nothing to post.
            if (stats.stars <= 0) {
                return std::nullopt;
            }
            break;
        case LevelInterface::Type::Survivor:
            break;
        default:
            return std::nullopt;
    }
    // A clock that is not a number, endless or below zero is no time played.
    const double ms = static_cast<double>(stats.timeUsed) * 1000.0;
    if (!std::isfinite(ms) || ms < 0) {
        return std::nullopt;
    }
    // The timed modes post whole milliseconds: 73.5 seconds used gives 73500.
    return Truncate(ms);
}

void LeaderboardLevelComplete::OnViewShown() {
    AnalyticsLogger::SetScreen("InLevel", "NonStoryFinish");
    const GameState::LevelStats stats = Globals::lastLevelStats;
    BaseInitScreen(stats);
    // Read once, so that the note and the posting below act on the same answer.
    const bool signedIn = PlayGamesConfiguration::Authenticated();
    if (engine::GameObject* note = LeaderboarUpdateNotification.Get()) {
        note->SetActive(signedIn);
    }
    const bool timeAttack = stats.levelType == LevelInterface::Type::TimeAttack;
    if (engine::GameObject* group = timeGroup.Get()) {
        group->SetActive(!timeAttack);
        // Time Attack hides the whole group, so its text is left alone.
        if (engine::UIText* time = WinConditionRows::TextOfChild(group, 1); !timeAttack && time) {
            time->text = std::to_string(Truncate(stats.timeUsed)) + " seconds";
        }
    }
    if (engine::UIText* header = levelTypeHeader.Get()) {
        header->text = timeAttack                                          ? "Time Attack"
                       : stats.levelType == LevelInterface::Type::Survivor ? "Survivor"
                                                                           : "Time Challenge";
    }
    if (signedIn) {
        auto board = LeaderboardFor(stats.levelType, stats.suckerLayout);
        auto value = LeaderboardValue(stats);
        if (board && value) {
            PlayGamesConfiguration::ReportLeaderboardScore(*value, *board);
        }
    }
}

}  // namespace pigmora
