#pragma once

// Where a scrub menu opens and which row a sliding finger is over. Pure
// functions in screen coordinates (logical pixels); any thread.

#include <optional>

namespace bramet {

struct ScrubMenuBox {
    double left = 0;
    double top = 0;
    double width = 0;
    // No lower edge: rows below the visible list still count while sliding.
    double right() const { return left + width; }
    bool operator==(const ScrubMenuBox&) const = default;
};

// The menu's box under an anchor: the wanted width, but at most the screen
// width - 32; centred on the anchor and kept 16 pixels from both screen edges;
// 8 pixels below the anchor.
ScrubMenuBox placeScrubMenu(double anchorCentreX, double anchorBottom, double menuWidth, double screenWidth);

// The row under a position: it counts within 20 pixels left and right of the
// menu and not above its top; rows are measured from the box's top plus the
// list's scroll offset. None outside, or past the last row.
std::optional<int> scrubHoveredRow(double x, double y, const ScrubMenuBox& box, double scrollOffset,
                                   double rowHeight, int itemCount);

// The list's first scroll: the current row 120 pixels below the list's top,
// kept within 0 .. maxScroll.
double scrubInitialScroll(int currentIndex, double rowHeight, double maxScroll);

}  // namespace bramet
