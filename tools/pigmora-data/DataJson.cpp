/*
 * Turns tick counts of 100 nanoseconds, counted from 0001-01-01, into ISO-style text and back, and
 * holds the names that the JSON form uses for enum values. DateText writes seven fraction digits,
 * one per tick position, so ParseDate can give back the same count. The calendar arithmetic is
 * left to engine::civil, which counts days from 1970; DAYS_TO_1970 shifts between the two origins.
 * The name tables are indexed by enum value.
 */
#include "tools/pigmora-data/DataJson.h"

#include <cstdio>

#include "engine/io/CivilDate.h"
#include "tools/pigmora-data/DataJsonShared.h"

namespace pigmora::data {

namespace detail {

namespace {
constexpr int64_t TICKS_PER_SECOND = 10000000;
constexpr int64_t TICKS_PER_DAY = 86400 * TICKS_PER_SECOND;
constexpr int64_t DAYS_TO_1970 = 719162;  // from 0001-01-01
}  // namespace

// Builder finds a name by its position and casts that index to the enum, so the order here must
// follow nrbf::DateTimeKind, and the two tables below nrbf::ArrayKind and nrbf::BinaryArrayType.
const char* const KIND_NAMES[4] = {"Unspecified", "Utc", "Local", "LocalAmbiguous"};
const char* const ARRAY_KINDS[4] = {"BinaryArray", "ArraySinglePrimitive", "ArraySingleObject",
                                    "ArraySingleString"};
const char* const ARRAY_TYPES[6] = {"Single",       "Jagged",       "Rectangular",
                                    "SingleOffset", "JaggedOffset", "RectangularOffset"};

// Splits the count into whole days and a remainder within the day: 0 gives
// "0001-01-01T00:00:00.0000000", and 15000000 ends in "00:00:01.5000000".
std::string DateText(int64_t ticks) {
    const engine::civil::Date d =
        engine::civil::CivilFromDays(ticks / TICKS_PER_DAY - DAYS_TO_1970);
    const int64_t rest = ticks % TICKS_PER_DAY;
    const int64_t seconds = rest / TICKS_PER_SECOND;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02lld:%02lld:%02lld.%07lld", d.year, d.month,
                  d.day, static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60),
                  static_cast<long long>(rest % TICKS_PER_SECOND));
    return text;
}

// The first 19 characters hold the date and time to the second; a fraction of one to seven digits
// may follow. A lone dot, or text longer than 27 characters, gives nullopt.
std::optional<int64_t> ParseDate(const std::string& s) {
    auto t = engine::civil::ParseDateTime(std::string_view(s).substr(0, 19));
    if (!t || s.size() < 19) {
        return std::nullopt;
    }
    int64_t fraction = 0;
    if (s.size() > 19) {
        if (s[19] != '.' || s.size() > 27 || s.size() == 20) {
            return std::nullopt;
        }
        std::string digits = s.substr(20);
        // Padding on the right makes the digits a tick count: "25" becomes "2500000", a quarter of
        // a second.
        digits.resize(7, '0');
        for (char c : digits) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            fraction = fraction * 10 + (c - '0');
        }
    }
    const int64_t days = engine::civil::DaysFromCivil(t->date) + DAYS_TO_1970;
    return days * TICKS_PER_DAY +
           ((t->hour * 60LL + t->minute) * 60 + t->second) * TICKS_PER_SECOND + fraction;
}

}  // namespace detail

// The list is built on the first call and shared by later ones, so the reference stays valid.
const std::vector<std::string>& GameRecordTypes() {
    static const std::vector<std::string> names = {
        "GameState",
        "GameState+LevelStats",
        "GameState+TutorialState",
        "GameState+TutorialState+State",
        "GameState+GraphicsQualityLevel",
        "SaveState",
        "PlayerEconomyState",
        "DailyChallengeManager",
        "DailyChallenge",
        "BlockChallenge",
        "ScoreChallenge",
        "DailyChallenge+Difficulty",
        "DailyChallenge+State",
        "DailyReward",
        "GoldReward",
        "PowerupReward",
        "PowerUps+ID",
        "RewardData+RewardGroup",
        "LevelGroup",
        "LevelImpl",
        "LevelInterface+Type",
        "LevelInterface+SuckerLayout",
        "LevelInterface+SpawnLocation",
        "WinLoseConditions",
        "StartingBlock",
        "BlockGenerator",
        "BlockGenerationGroup",
        "BlockGenerationGroup+BlockPattern",
        "BlockGenerationGroup+RequiredPattern",
        "CubeScript+CubeColor",
        "TutorialFactory+Tutorial",
    };
    return names;
}

}  // namespace pigmora::data
