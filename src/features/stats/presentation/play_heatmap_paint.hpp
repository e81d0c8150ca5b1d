#pragma once

// The play heatmap as a plain drawing: one 22 px square per day (2 px apart
// on every side), one column per week from Monday at the top to Sunday at
// the bottom, the current week at the right edge, month labels under every
// fourth column. Draws on any cairo surface; main thread or tests.

#include <cairo.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/theme/color/color_utils.hpp"
#include "features/stats/domain/play_heatmap_model.hpp"

namespace bramet {

struct HeatmapPalette {
    color::Argb primary = 0xFF6750A4;
    color::Argb onSurface = 0xFF1C1B1F;
    bool highContrast = false;
    std::string font = "Sans 9";
};

// What one drawing shows; built from the daily usage and the months shown.
struct HeatmapPicture {
    CivilDay today;
    CivilDay weekEnd;
    int weeks = 0;
    std::unordered_map<std::string, int> minutesByDay;
    // Minutes of each cell, column * 7 + row; -1 for days still to come.
    std::vector<int> cellMinutes;
    HeatmapThresholds thresholds{1, 2, 3, 4};
    std::vector<std::string> monthLabels;  // per column; empty where none
    std::optional<std::pair<int, int>> focused;  // (column, row) with the keyboard

    static HeatmapPicture of(const std::vector<DailyUsage>& days, const CivilDay& today, int months,
                             const std::string& localeName);
};

struct HeatmapGeometry {
    static constexpr double kCell = 22;
    static constexpr double kMargin = 2;
    static constexpr double kPitch = kCell + 2 * kMargin;
    static constexpr double kLabelLine = 22;
    static constexpr double kLabelWidth = 88;
    static constexpr double kPanelHeight = 236;
    static double width(int weeks) { return weeks * kPitch; }
    static double height() { return 7 * kPitch + kLabelLine; }
    // The (column, row) under a point of the strip, or none (label line, outside).
    static std::optional<std::pair<int, int>> cellAt(double x, double y, int weeks);
};

// The fill of a level: the shades carry the level; 5 looks like 4.
color::Argb heatmapColorOf(int level, const HeatmapPalette& palette);

void drawPlayHeatmap(cairo_t* cr, const HeatmapPicture& picture, const HeatmapPalette& palette);

}  // namespace bramet
