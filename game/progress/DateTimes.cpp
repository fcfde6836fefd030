/*
 * Converts calendar dates and clock times to ticks and back, and cuts or shifts tick values by
 * whole days. Dividing by TICKS_PER_DAY separates the day number from the time of day, and
 * DAYS_TO_1970 moves that number between the two day counts.
 */
#include "game/progress/DateTimes.h"

namespace pigmora {
namespace {

constexpr int64_t TICKS_PER_MILLISECOND = 10000;

}  // namespace

DateTime DateTimes::FromLocal(const engine::LocalDateTime& local, engine::nrbf::DateTimeKind kind) {
    const engine::civil::Date date{local.year, local.month, local.day};
    if (local.year < 1 || !engine::civil::IsValid(date)) {
        return DateTime::FromTicks(local.year < 1 ? 0 : DateTime::MAX_TICKS, kind);
    }
    const int64_t days = engine::civil::DaysFromCivil(date) + DAYS_TO_1970;
    const int64_t ms =
        ((static_cast<int64_t>(local.hour) * 60 + local.minute) * 60 + local.second) * 1000 +
        local.millisecond;
    // For 1970-01-02 00:00:01.500, days is 719163 and ms is 1500, which adds 15,000,000 ticks to
    // the start of that day.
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

DateTime DateTimes::Today() {
    return DateOf(LocalNow());
}

DateTime DateTimes::DateOf(const DateTime& t) {
    return DateTime::FromTicks(t.Ticks() - t.Ticks() % TICKS_PER_DAY, t.Kind());
}

std::optional<DateTime> DateTimes::AddDays(const DateTime& t, int64_t days) {
    constexpr int64_t MAX_DAYS = DateTime::MAX_TICKS / TICKS_PER_DAY;
    // Bounding days first keeps the product below within MAX_TICKS in size, so neither it nor the
    // sum can overflow int64_t.
    if (days > MAX_DAYS || days < -MAX_DAYS) {
        return std::nullopt;
    }
    const int64_t ticks = t.Ticks() + days * TICKS_PER_DAY;
    if (ticks < 0 || ticks > DateTime::MAX_TICKS) {
        return std::nullopt;
    }
    return DateTime::FromTicks(ticks, t.Kind());
}

engine::civil::Date DateTimes::CivilDate(const DateTime& t) {
    return engine::civil::CivilFromDays(t.Ticks() / TICKS_PER_DAY - DAYS_TO_1970);
}

}  // namespace pigmora
