#pragma once

// The arithmetic of the statistics screen: the top songs' range, this month
// against the last, the duration form and the hours chart. Plain C++; any
// thread. Month and day bounds are civil dates in the process time zone.

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/utils/enum_names.hpp"
#include "features/stats/domain/play_session.hpp"

namespace bramet {

enum class StatsRange { last30Days, allTime };

template <>
struct EnumNames<StatsRange> {
    static constexpr std::string_view typeName = "StatsRange";
    static constexpr StatsRange fallback = StatsRange::last30Days;
    static constexpr std::array<std::string_view, 2> names{"last30Days", "allTime"};
};

// The first moment of a range, or none for all time. For the last 30 days it
// lies on the local day 29 civil days before today's, so the store's whole-day
// range covers the 30 local days that end today.
std::optional<std::chrono::system_clock::time_point> statsRangeFrom(StatsRange range,
                                                                    std::chrono::system_clock::time_point now);

// The day bounds of this month so far and of the whole previous month
// (January's previous month is December of the year before).
struct MonthBounds {
    std::chrono::system_clock::time_point currentFirst;
    std::chrono::system_clock::time_point currentLast;  // now
    std::chrono::system_clock::time_point previousFirst;
    std::chrono::system_clock::time_point previousLast;
};
MonthBounds monthBoundsAt(std::chrono::system_clock::time_point now);

// "2 h 5 min", "45 min", "0 min": the same in every language.
std::string formatDuration(std::chrono::microseconds duration);

// How this month compares with the last.
struct MonthComparison {
    enum class Kind { firstMonth, same, less, more };
    Kind kind = Kind::firstMonth;
    std::chrono::microseconds difference{0};  // absolute; for less and more
};
MonthComparison compareMonths(std::chrono::microseconds current, std::chrono::microseconds previous);

// The hours chart: whole minutes of each hour 0..23 and the chart's top (at least 1).
struct HourChart {
    std::array<int, 24> minutes{};
    int top = 1;
};
HourChart hourChartOf(const std::vector<HourlyUsage>& usage);

// A bar's share of the first row's total, 0 when that is 0, kept in 0..1.
double barFraction(std::chrono::seconds row, std::chrono::seconds first);

}  // namespace bramet
