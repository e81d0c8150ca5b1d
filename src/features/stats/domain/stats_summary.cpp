/*
 * Prepares the figures for play statistics: date bounds, duration text, a month comparison and
 * chart values. Bounds are found by civil-date steps and returned as local noons, except the
 * current month's end, which is the given moment itself. Durations lose their partial minutes when
 * shown, compared or charted.
 */
#include "features/stats/domain/stats_summary.hpp"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "features/stats/domain/civil_day.hpp"

namespace bramet {

using namespace std::chrono;

std::optional<system_clock::time_point> statsRangeFrom(StatsRange range, system_clock::time_point now) {
    if (range == StatsRange::allTime) return std::nullopt;
    return localNoonOf(addDays(localCivilDay(now), -29));
}

MonthBounds monthBoundsAt(system_clock::time_point now) {
    const CivilDay today = localCivilDay(now);
    const CivilDay first = today.year() / today.month() / day{1};
    // Stepping back from the 1st handles month lengths and the turn of the year: from 15 March
    // 2024 it gives 29 February.
    const CivilDay previousLast = addDays(first, -1);
    const CivilDay previousFirst = previousLast.year() / previousLast.month() / day{1};
    return {localNoonOf(first), now, localNoonOf(previousFirst), localNoonOf(previousLast)};
}

std::string formatDuration(microseconds duration) {
    const auto hours = duration.count() / 3'600'000'000LL;
    const auto minutes = duration_cast<std::chrono::minutes>(duration).count() - 60 * hours;
    if (hours != 0) return fmt::format("{} h {} min", hours, minutes);
    return fmt::format("{} min", minutes);
}

MonthComparison compareMonths(microseconds current, microseconds previous) {
    if (previous == microseconds::zero()) return {};
    const auto difference = current - previous;
    // Under a minute either way reads as the same.
    if (duration_cast<minutes>(difference).count() == 0) return {MonthComparison::Kind::same, microseconds::zero()};
    if (difference < microseconds::zero()) return {MonthComparison::Kind::less, -difference};
    return {MonthComparison::Kind::more, difference};
}

HourChart hourChartOf(const std::vector<HourlyUsage>& usage) {
    HourChart chart;
    for (const auto& u : usage) {
        // An hour outside 0..23 would index past the 24-element array.
        if (u.hour < 0 || u.hour > 23) continue;
        chart.minutes[static_cast<std::size_t>(u.hour)] = static_cast<int>(duration_cast<minutes>(u.total).count());
    }
    // The floor of 1 gives an empty chart a usable scale to divide by.
    chart.top = std::max(1, *std::max_element(chart.minutes.begin(), chart.minutes.end()));
    return chart;
}

double barFraction(seconds row, seconds first) {
    if (first.count() == 0) return 0;
    return std::clamp(static_cast<double>(row.count()) / static_cast<double>(first.count()), 0.0, 1.0);
}

}  // namespace bramet
