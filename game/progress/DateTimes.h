#pragma once
// Date-times as the save records keep them: ticks of 100 ns since 0001-01-01 with a kind, the
// serializer's own form, so a stored value survives a round trip bit for bit.

#include <cstdint>
#include <optional>

#include "engine/io/CivilDate.h"
#include "engine/io/Clock.h"
#include "engine/nrbf/Value.h"

namespace pigmora {

using DateTime = engine::nrbf::DateTime;

class DateTimes {
  public:
    static constexpr int64_t TICKS_PER_DAY = 864000000000;
    static constexpr int64_t TICKS_PER_SECOND = 10000000;
    // Days from 0001-01-01 to 1970-01-01.
    static constexpr int64_t DAYS_TO_1970 = 719162;

    // The smallest date-time (0001-01-01 00:00, kind unspecified): "never".
    static constexpr DateTime MinValue() { return DateTime{}; }
    // A calendar date and clock time as ticks of the given kind.
    static DateTime FromLocal(const engine::LocalDateTime& local,
                              engine::nrbf::DateTimeKind kind = engine::nrbf::DateTimeKind::LOCAL);
    // The local wall-clock time now, kind local.
    static DateTime LocalNow();
    // Today's local calendar day at 00:00, kind local.
    static DateTime Today();
    // The calendar day of a date-time (time part 00:00), its kind kept.
    static DateTime DateOf(const DateTime& t);
    // The same time `days` later (or earlier); none when that leaves 0001-01-01 … 9999-12-31.
    static std::optional<DateTime> AddDays(const DateTime& t, int64_t days);
    // The same calendar day, whatever the time part or kind.
    static bool SameDay(const DateTime& a, const DateTime& b) {
        return a.Ticks() / TICKS_PER_DAY == b.Ticks() / TICKS_PER_DAY;
    }
    // Strictly earlier, by ticks; the kind does not take part.
    static bool IsEarlier(const DateTime& a, const DateTime& b) { return a.Ticks() < b.Ticks(); }
    // The calendar date of a date-time.
    static engine::civil::Date CivilDate(const DateTime& t);
};

}  // namespace pigmora
