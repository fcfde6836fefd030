#pragma once
// The local clock and date, injectable so that tests and headless runs can fix "now".

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

struct LocalDateTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int DayOfWeek() const;         // 0 = Sunday
    std::string ToString() const;  // "YYYY-MM-DD HH:MM:SS"
};

class Clock {
  public:
    using TimePoint = std::chrono::system_clock::time_point;
    static TimePoint UtcNow();
    static LocalDateTime LocalNow();
    static LocalDateTime ToLocal(TimePoint t);
    static LocalDateTime ToUtc(TimePoint t);
    // Replaces the clock (tests, --now); an empty function restores the system clock.
    static void SetSource(std::function<TimePoint()> source);
    // Fixes "now" at one time point.
    static void SetFixed(TimePoint t);
    // Seconds east of UTC used for local time; by default the system's.
    static void SetUtcOffset(int seconds);
    static void ResetUtcOffset();
};

}  // namespace engine
