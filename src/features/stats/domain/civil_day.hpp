#pragma once

// Calendar days in the process time zone. Day and week steps are civil-date
// steps, never multiples of 24 hours: a week that crosses a DST change still
// ends on its Sunday. Any thread (reads TZ through localtime_r/mktime).

#include <chrono>
#include <string>

namespace bramet {

using CivilDay = std::chrono::year_month_day;

// The local calendar day of a moment.
CivilDay localCivilDay(std::chrono::system_clock::time_point moment);
// Local noon of a day: always exists, also on days whose midnight a DST change skips.
std::chrono::system_clock::time_point localNoonOf(const CivilDay& day);
CivilDay addDays(const CivilDay& day, int days);
// Monday 1 ... Sunday 7.
int isoWeekday(const CivilDay& day);
// yyyy-mm-dd, as localDayOf writes it.
std::string dayKeyOf(const CivilDay& day);

}  // namespace bramet
