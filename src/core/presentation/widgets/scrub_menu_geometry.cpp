/*
 * Works out the menu's box, the row under a pointer and the first scroll offset by plain
 * arithmetic, with no state kept between calls. The box from the first function is what the row
 * lookup measures against.
 */
#include "core/presentation/widgets/scrub_menu_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace bramet {

namespace {

constexpr double kMenuEdge = 16;
constexpr double kMenuGap = 8;
constexpr double kSlack = 20;
constexpr double kCurrentRowOffset = 120;

}  // namespace

ScrubMenuBox placeScrubMenu(double anchorCentreX, double anchorBottom, double menuWidth, double screenWidth) {
    const double width = std::min(menuWidth, screenWidth - 2 * kMenuEdge);
    const double wanted = anchorCentreX - width / 2;
    // max before min: on a screen narrower than the margins, the left margin wins.
    const double left = std::max(kMenuEdge, std::min(wanted, screenWidth - kMenuEdge - width));
    return {left, anchorBottom + kMenuGap, width};
}

std::optional<int> scrubHoveredRow(double x, double y, const ScrubMenuBox& box, double scrollOffset,
                                   double rowHeight, int itemCount) {
    if (x < box.left - kSlack || x > box.right() + kSlack || y < box.top || rowHeight <= 0) return std::nullopt;
    // At 100 below the top with the list scrolled by 120 and rows of 52, 220 / 52 gives row 4.
    const double row = std::floor((y - box.top + scrollOffset) / rowHeight);
    if (row < 0 || row >= itemCount) return std::nullopt;
    return static_cast<int>(row);
}

double scrubInitialScroll(int currentIndex, double rowHeight, double maxScroll) {
    // Row 10 at 52 gives 400, row 1 gives 0. The inner max keeps clamp's bounds in order.
    return std::clamp(currentIndex * rowHeight - kCurrentRowOffset, 0.0, std::max(0.0, maxScroll));
}

}  // namespace bramet
