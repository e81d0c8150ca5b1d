#pragma once

// The home header's words: the greeting of the part of the day (fourteen a
// period, one picked per date and period), and how long ago the song to
// resume was opened, in calendar days of the local time zone. Plain C++;
// any thread (localtime_r).

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace bramet {

enum class GreetingPeriod { morning, midday, afternoon, evening, night, deepNight };

inline constexpr int kGreetingsPerPeriod = 14;

// 6-10 morning, 11-14 midday, 15-17 afternoon, 18-21 evening, 22-23 night, 0-5 deep night.
GreetingPeriod greetingPeriodOfHour(int hour);

struct LocalDate {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;
};

using WallTime = std::chrono::system_clock::time_point;

LocalDate localDateOf(WallTime time);
int localHourOf(WallTime time);

// The first draw of SplitMix64 seeded with year * 10000 + month * 100 + day +
// period * 10000000, taken modulo 14: the same date and period always pick
// the same greeting, on every platform.
int greetingIndexForDate(const LocalDate& date, GreetingPeriod period);
int greetingIndexForDate(WallTime time, GreetingPeriod period);

// Greeting `index` (0 to 13) of the period, in "en", "es" or "it" (English otherwise).
std::string greetingText(std::string_view localeName, GreetingPeriod period, int index);

// Whole local calendar days from `earlier` to `later` (midnight to midnight,
// so a night with a clock change counts as one day).
int calendarDaysAgo(WallTime earlier, WallTime later);

enum class ResumeRecency { today, yesterday, withinWeek, older };
// A time in the future counts as today.
ResumeRecency resumeRecency(WallTime time, WallTime now);

// "this morning", "yesterday night", "3 days ago", "05/03", "05/03/2024".
std::string resumeRelativeLabel(std::string_view localeName, WallTime time, WallTime now);

}  // namespace bramet
