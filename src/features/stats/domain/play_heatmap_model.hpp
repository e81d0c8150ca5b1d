#pragma once

// What the play heatmap shows: minutes per day, the four thresholds from the
// percentiles of the user's own days, the level of a day, the week columns
// (Monday to Sunday, column 0 the current week) and their month labels.
// Plain C++; any thread.

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/stats/domain/civil_day.hpp"
#include "features/stats/domain/play_session.hpp"

namespace bramet {

using HeatmapThresholds = std::array<int, 4>;

// Whole minutes per day key (truncated); a later entry of the same day wins.
std::unordered_map<std::string, int> heatmapMinutesByDay(const std::vector<DailyUsage>& days);
// From every day of the list, not only the days on screen.
HeatmapThresholds heatmapThresholds(const std::vector<DailyUsage>& days);
// 0: no play; 1..4 by the thresholds; 5 above the fourth (drawn like 4).
int heatmapLevelOf(int minutes, const HeatmapThresholds& thresholds);

struct HeatmapGrowth {
    static constexpr int kFirstMonths = 5;
    static constexpr int kStep = 3;
    static constexpr int kGrowBelow = 60;  // grows while fewer months than this are shown
    static constexpr double kNearEnd = 40;  // pixels from the oldest end
};
// Weeks shown for a number of months: months × 31 / 7, rounded up.
int heatmapWeekCount(int months);
// The months shown after a scroll update: 3 more when the strip can scroll
// and stands within 40 px of its oldest end while fewer than 60 are shown.
int heatmapMonthsAfterScroll(int months, bool canScroll, double distanceToOldestEnd);

// The Sunday that ends the week of `today`.
CivilDay heatmapWeekEnd(const CivilDay& today);
// The day of a cell: column 0 is the current week, row 0 Monday.
CivilDay heatmapCellDay(const CivilDay& weekEnd, int column, int row);

// The abbreviated month name of `weekEnd` in the locale ("MMM"), followed by
// " '" and two year digits when its year is not `today`'s.
std::string heatmapMonthLabel(const CivilDay& weekEnd, const CivilDay& today, const std::string& localeName);

}  // namespace bramet
