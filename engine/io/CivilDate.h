#pragma once
// Proleptic Gregorian calendar arithmetic, the one place dates are turned into day numbers and
// back (save time stamps, the daily set-up, the data tool, the --today / --now options). Header
// only so the tools can use it without linking the engine.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace engine::civil {

struct Date {
    int year = 1970;
    int month = 1;
    int day = 1;
    bool operator==(const Date&) const = default;
};

struct DateTime {
    Date date;
    int hour = 0, minute = 0, second = 0;
    bool operator==(const DateTime&) const = default;
};

inline bool IsValid(const Date& d) {
    using namespace std::chrono;
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 &&
           year_month_day(year(d.year), month(static_cast<unsigned>(d.month)),
                          day(static_cast<unsigned>(d.day)))
               .ok();
}

// Days since 1970-01-01 of a valid date.
inline int64_t DaysFromCivil(const Date& d) {
    using namespace std::chrono;
    const sys_days days{year(d.year) / month(static_cast<unsigned>(d.month)) /
                        day(static_cast<unsigned>(d.day))};
    return days.time_since_epoch().count();
}

inline Date CivilFromDays(int64_t daysSince1970) {
    using namespace std::chrono;
    const year_month_day ymd{sys_days{days{daysSince1970}}};
    return Date{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// 0 = Sunday.
inline int DayOfWeek(const Date& d) {
    using namespace std::chrono;
    return static_cast<int>(weekday(sys_days{days{DaysFromCivil(d)}}).c_encoding());
}

namespace detail {
inline bool Digits(std::string_view s, size_t at, size_t count, int& out) {
    if (at + count > s.size()) {
        return false;
    }
    out = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9') {
            return false;
        }
        out = out * 10 + (s[i] - '0');
    }
    return true;
}
}  // namespace detail

// "YYYY-MM-DD", a real calendar day from year 1 to 9999.
inline std::optional<Date> ParseDate(std::string_view s) {
    Date d;
    if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !detail::Digits(s, 0, 4, d.year) ||
        !detail::Digits(s, 5, 2, d.month) || !detail::Digits(s, 8, 2, d.day) || d.year < 1 ||
        !IsValid(d)) {
        return std::nullopt;
    }
    return d;
}

// "YYYY-MM-DDTHH:MM:SS" (24-hour clock).
inline std::optional<DateTime> ParseDateTime(std::string_view s) {
    if (s.size() != 19 || s[10] != 'T' || s[13] != ':' || s[16] != ':') {
        return std::nullopt;
    }
    auto date = ParseDate(s.substr(0, 10));
    DateTime t;
    if (!date || !detail::Digits(s, 11, 2, t.hour) || !detail::Digits(s, 14, 2, t.minute) ||
        !detail::Digits(s, 17, 2, t.second) || t.hour > 23 || t.minute > 59 || t.second > 59) {
        return std::nullopt;
    }
    t.date = *date;
    return t;
}

inline std::string ToString(const Date& d) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

}  // namespace engine::civil
