/*
 * Turns a moment into its calendar day in the machine's time zone, the text form in which the
 * analytics state keeps its days.
 */
#include "core/domain/analytics/analytics_service.hpp"

#include <ctime>

namespace bramet {

std::string localDayOf(std::chrono::system_clock::time_point moment) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0: 124, 0, 5 becomes 2024-01-05.
    return dayText(std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                               std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                               std::chrono::day{static_cast<unsigned>(local.tm_mday)}});
}

}  // namespace bramet
