/*
 * Maps moments to civil dates and back through the C library's local time, while date steps and
 * weekdays go through sys_days and so depend on no time zone.
 */
#include "features/stats/domain/civil_day.hpp"

#include <ctime>

#include <fmt/format.h>

namespace bramet {

using namespace std::chrono;

CivilDay localCivilDay(system_clock::time_point moment) {
    const std::time_t seconds = system_clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&seconds, &local);
    return year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
           day{static_cast<unsigned>(local.tm_mday)};
}

system_clock::time_point localNoonOf(const CivilDay& d) {
    std::tm tm{};
    tm.tm_year = static_cast<int>(d.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(d.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(d.day()));
    tm.tm_hour = 12;
    // A negative value makes mktime work out whether daylight saving applies on that day; a fixed
    // 0 or 1 would move noon by an hour for part of the year.
    tm.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&tm));
}

CivilDay addDays(const CivilDay& d, int days) { return CivilDay{sys_days{d} + std::chrono::days{days}}; }

int isoWeekday(const CivilDay& d) { return static_cast<int>(weekday{sys_days{d}}.iso_encoding()); }

std::string dayKeyOf(const CivilDay& d) {
    return fmt::format("{:04d}-{:02d}-{:02d}", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                       static_cast<unsigned>(d.day()));
}

}  // namespace bramet
