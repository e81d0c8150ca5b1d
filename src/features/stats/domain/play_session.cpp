/*
 * Reads the hour from the C library's local time, so any daylight saving is already applied.
 */
#include "features/stats/domain/play_session.hpp"

#include <ctime>

namespace bramet {

int playLocalHour(std::chrono::system_clock::time_point moment) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local.tm_hour;
}

}  // namespace bramet
