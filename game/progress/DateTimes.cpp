/*
 * Turns a calendar date and clock time into 100 ns ticks. Days are counted from 1970, shifted to
 * 0001-01-01 and joined with the milliseconds of the day, and the sum is clamped to the range from
 * 0 to MAX_TICKS.
 */
#include "game/progress/DateTimes.h"

namespace pigmora {
namespace {

constexpr int64_t DAYS_TO_1970 = 719162;  // from 0001-01-01
constexpr int64_t TICKS_PER_MILLISECOND = 10000;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February count as the last months of the year before, which puts the leap day at
    // the year's end; 1970-01-01 gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

DateTime DateTimes::FromLocal(const engine::LocalDateTime& local, engine::nrbf::DateTimeKind kind) {
    const int64_t days = DaysFromCivil(local.year, local.month, local.day) + DAYS_TO_1970;
    const int64_t ms =
        ((static_cast<int64_t>(local.hour) * 60 + local.minute) * 60 + local.second) * 1000 +
        local.millisecond;
    int64_t ticks = days * TICKS_PER_DAY + ms * TICKS_PER_MILLISECOND;
    if (ticks < 0) {
        ticks = 0;
    } else if (ticks > DateTime::MAX_TICKS) {
        ticks = DateTime::MAX_TICKS;
    }
    return DateTime::FromTicks(ticks, kind);
}

DateTime DateTimes::LocalNow() {
    return FromLocal(engine::Clock::LocalNow());
}

}  // namespace pigmora
