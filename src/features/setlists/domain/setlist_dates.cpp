/*
 * Converts between calendar days and points in time using the process time zone, and limits the
 * days that can be picked. localMidnight and localDayOf are counterparts: one turns a day into its
 * local midnight, the other reads the local day back from a time.
 */
#include "features/setlists/domain/setlist_dates.hpp"

#include <ctime>

namespace bramet {

DateTime localMidnight(std::chrono::year_month_day day) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    tm.tm_year = static_cast<int>(day.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(day.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(day.day()));
    // A negative value makes mktime work out whether daylight saving time applies on that day; a
    // fixed 0 could move the result off midnight in summer.
    tm.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&tm);
    return DateTime::local(DateTime::Microseconds(std::chrono::seconds(seconds)));
}

std::chrono::year_month_day localDayOf(const DateTime& time) {
    const auto micros = time.microsecondsSinceEpoch();
    // Rounds down for times before 1970 too: -1 microsecond gives second -1, where plain division
    // would give 0 and could land on the next day.
    std::time_t seconds = static_cast<std::time_t>(micros >= 0 ? micros / 1'000'000 : (micros - 999'999) / 1'000'000);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return std::chrono::year_month_day(std::chrono::year(tm.tm_year + 1900),
                                       std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
                                       std::chrono::day(static_cast<unsigned>(tm.tm_mday)));
}

bool isPickableEventDay(std::chrono::year_month_day day, const DateTime& now) {
    using namespace std::chrono;
    if (!day.ok() || day < year_month_day(year(2000), January, std::chrono::day(1))) return false;
    // 63,072,000 seconds are 730 x 86,400. The local day this moment falls on is itself still
    // allowed.
    const auto last = DateTime::local(now.instant() + duration_cast<microseconds>(seconds(63'072'000)));
    return day <= localDayOf(last);
}

}  // namespace bramet
