#pragma once
// Date-times as the save records keep them: ticks of 100 ns since 0001-01-01 with a kind, the
// serializer's own form, so a stored value survives a round trip bit for bit.

#include <cstdint>

#include "engine/io/Clock.h"
#include "engine/nrbf/Value.h"

namespace pigmora {

using DateTime = engine::nrbf::DateTime;

class DateTimes {
  public:
    static constexpr int64_t TICKS_PER_DAY = 864000000000;

    // The smallest date-time (0001-01-01 00:00, kind unspecified): "never".
    static constexpr DateTime MinValue() { return DateTime{}; }
    // A calendar date and clock time as ticks of the given kind.
    static DateTime FromLocal(const engine::LocalDateTime& local,
                              engine::nrbf::DateTimeKind kind = engine::nrbf::DateTimeKind::LOCAL);
    // The local wall-clock time now, kind local.
    static DateTime LocalNow();
    // Strictly earlier, by ticks; the kind does not take part.
    static bool IsEarlier(const DateTime& a, const DateTime& b) { return a.Ticks() < b.Ticks(); }
};

}  // namespace pigmora
