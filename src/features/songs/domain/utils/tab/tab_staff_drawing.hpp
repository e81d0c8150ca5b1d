#pragma once

// Laying out tablature: systems that fit a width, their stretch factors, and
// the device-independent drawing of one system. Pure functions, any thread.

#include <functional>
#include <string_view>
#include <vector>

#include "features/songs/domain/models/tab_staff.hpp"
#include "features/songs/domain/models/tab_system_drawing.hpp"

namespace bramet {

// Width of a text in the drawing's units, as the painter will set it, so the
// layout matches the fonts actually used.
using TabMeasure = std::function<double(std::string_view text, TabTextKind kind, double fontSize)>;

// Draws the columns [start, end] of the staff. `labelWidth` is the space
// left free before column `start` on every system of the staff, so that the
// systems line up; `showLabels` is set for the first system only.
TabSystemDrawing drawTabSystem(const TabStaff& staff, int start, int end, const TabStaffMetrics& metrics,
                               const TabMeasure& measure, bool showLabels, double labelWidth);

// The systems for `widthColumns`, keeping `reserve` columns free beside the
// last one only when that costs no extra system.
std::vector<TabSystem> tabSystems(const TabStaff& staff, int widthColumns, int reserve);

// One horizontal stretch factor per system (never below 1) so the systems
// fill `fullWidth`; the last system fills `lastWidth` but is stretched no
// more than the others on average.
std::vector<double> tabStretches(const std::vector<TabSystem>& systems, double columnWidth, double fullWidth,
                                 double lastWidth);

}  // namespace bramet
