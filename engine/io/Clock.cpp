/*
 * Supplies the current time and turns time points into calendar fields. UtcNow reads the
 * replaceable source, LocalNow passes its result to ToLocal, and ToLocal reuses ToUtc when an
 * offset has been set. The source and the offset live in one process-wide state, read and written
 * under its mutex.
 */
#include "engine/io/Clock.h"

#include "engine/io/CivilDate.h"

#include <ctime>
#include <mutex>
#include <optional>

namespace engine {
namespace {
struct ClockState {
    std::mutex mutex;
    std::function<Clock::TimePoint()> source;
    std::optional<int> utcOffset;
};
ClockState& State() {
    static ClockState s;
    return s;
}
// tm counts years from 1900 and months from 0, so 125 and 0 become year 2025, month 1.
LocalDateTime FromTm(const std::tm& tm, int ms) {
    LocalDateTime d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    d.millisecond = ms;
    return d;
}
}  // namespace

int LocalDateTime::DayOfWeek() const {
    return civil::DayOfWeek({year, month, day});
}

std::string LocalDateTime::ToString() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                  second);
    return buf;
}

Clock::TimePoint Clock::UtcNow() {
    // The source is copied under the lock but called after its release, so a source that itself
    // uses Clock does not lock the mutex twice.
    std::function<TimePoint()> source;
    {
        std::lock_guard lock(State().mutex);
        source = State().source;
    }
    return source ? source() : std::chrono::system_clock::now();
}

LocalDateTime Clock::LocalNow() {
    return ToLocal(UtcNow());
}

LocalDateTime Clock::ToUtc(TimePoint t) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    // Rounds down before 1970 too: -1 ms gives second -1 and, below, millisecond 999, where plain
    // division would give second 0.
    std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    return FromTm(tm, static_cast<int>(((ms % 1000) + 1000) % 1000));
}

LocalDateTime Clock::ToLocal(TimePoint t) {
    std::optional<int> offset;
    {
        std::lock_guard lock(State().mutex);
        offset = State().utcOffset;
    }
    if (offset) {
        // Shifts the time point and reads it as UTC: 12:00 UTC with an offset of 3600 gives 13:00.
        return ToUtc(t + std::chrono::seconds(*offset));
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    return FromTm(tm, static_cast<int>(((ms % 1000) + 1000) % 1000));
}

void Clock::SetSource(std::function<TimePoint()> source) {
    std::lock_guard lock(State().mutex);
    State().source = std::move(source);
}

void Clock::SetFixed(TimePoint t) {
    SetSource([t] { return t; });
}

void Clock::SetUtcOffset(int seconds) {
    std::lock_guard lock(State().mutex);
    State().utcOffset = seconds;
}

void Clock::ResetUtcOffset() {
    std::lock_guard lock(State().mutex);
    State().utcOffset.reset();
}

}  // namespace engine
