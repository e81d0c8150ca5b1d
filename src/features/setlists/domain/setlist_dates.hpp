#pragma once

// The day of a performance: stored as the local midnight of the picked day,
// shown as that local day again. Any thread (reads the process time zone).

#include <chrono>

#include "core/domain/date_time.hpp"

namespace bramet {

DateTime localMidnight(std::chrono::year_month_day day);
std::chrono::year_month_day localDayOf(const DateTime& time);

// The days the date picker offers: 1 January 2000 to `now` plus 730 days.
bool isPickableEventDay(std::chrono::year_month_day day, const DateTime& now);

}  // namespace bramet
