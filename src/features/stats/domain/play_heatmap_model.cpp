/*
 * Turns daily totals into levels and dates for a grid of weeks. The thresholds come from the whole
 * list, and heatmapLevelOf then places one day's minutes against them. Both sides truncate to
 * whole minutes, so a day of 59 seconds has level 0 and no weight in the percentiles. Dates count
 * backwards from the Sunday that heatmapWeekEnd gives.
 */
#include "features/stats/domain/play_heatmap_model.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

namespace bramet {

using namespace std::chrono;

std::unordered_map<std::string, int> heatmapMinutesByDay(const std::vector<DailyUsage>& days) {
    std::unordered_map<std::string, int> out;
    out.reserve(days.size());
    for (const auto& d : days) out[d.day] = static_cast<int>(duration_cast<minutes>(d.total).count());
    return out;
}

HeatmapThresholds heatmapThresholds(const std::vector<DailyUsage>& days) {
    std::vector<int> values;
    values.reserve(days.size());
    for (const auto& d : days) {
        const int m = static_cast<int>(duration_cast<minutes>(d.total).count());
        if (m > 0) values.push_back(m);
    }
    if (values.empty()) return {1, 2, 3, 4};
    std::sort(values.begin(), values.end());
    const auto n = static_cast<long>(values.size());
    HeatmapThresholds out{};
    const double shares[4] = {0.25, 0.5, 0.75, 0.95};
    for (int i = 0; i < 4; ++i) {
        const long at = std::clamp(static_cast<long>(std::floor(static_cast<double>(n) * shares[i])), 0L, n - 1);
        const int candidate = values[static_cast<std::size_t>(at)];
        // Each threshold is at least one above the last, so equal percentiles still give rising
        // limits: four days of 10 minutes become 10, 11, 12, 13.
        out[static_cast<std::size_t>(i)] = i == 0 ? std::max(candidate, 1) : std::max(candidate, out[i - 1] + 1);
    }
    return out;
}

int heatmapLevelOf(int minutes, const HeatmapThresholds& thresholds) {
    if (minutes < 1) return 0;
    for (int k = 0; k < 4; ++k) {
        if (thresholds[static_cast<std::size_t>(k)] >= minutes) return k + 1;
    }
    return 5;
}

// Adding 6 before the integer division rounds up: 5 months give 155 days, and 161 / 7 is 23 weeks.
int heatmapWeekCount(int months) { return (months * 31 + 6) / 7; }

int heatmapMonthsAfterScroll(int months, bool canScroll, double distanceToOldestEnd) {
    if (!canScroll || distanceToOldestEnd > HeatmapGrowth::kNearEnd || months >= HeatmapGrowth::kGrowBelow) {
        return months;
    }
    return months + HeatmapGrowth::kStep;
}

CivilDay heatmapWeekEnd(const CivilDay& today) { return addDays(today, 7 - isoWeekday(today)); }

CivilDay heatmapCellDay(const CivilDay& weekEnd, int column, int row) {
    // Column 1, row 0 steps back 7 + 6 = 13 days from the Sunday, to the Monday of the week
    // before.
    return addDays(weekEnd, -7 * column - (6 - row));
}

std::string heatmapMonthLabel(const CivilDay& weekEnd, const CivilDay& today, const std::string& localeName) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString("MMM"), icu::Locale(localeName.c_str()), status);
    std::string name;
    if (U_SUCCESS(status)) {
        // The formatter takes ownership of the zone, so nothing here deletes it.
        format.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
        // Noon UTC of the day: the month cannot slip by a zone offset.
        const auto ms = duration_cast<milliseconds>(sys_days{weekEnd}.time_since_epoch() + hours(12)).count();
        icu::UnicodeString text;
        format.format(static_cast<UDate>(ms), text);
        text.toUTF8String(name);
    } else {
        name = fmt::format("{:02d}", static_cast<unsigned>(weekEnd.month()));
    }
    if (weekEnd.year() != today.year()) {
        name += fmt::format(" '{:02d}", static_cast<int>(weekEnd.year()) % 100);
    }
    return name;
}

}  // namespace bramet
