#pragma once

// Presses on a row of a VirtualList through the X server, at the row's place
// on the screen, as a person presses it (the list paints its rows itself, so
// a row has no widget of its own to click).

#include <cstddef>
#include <optional>

#include "core/presentation/widgets/virtual_list.hpp"
#include "support/x_input.hpp"

namespace bramet::test {

// The middle of the part of `row` the list shows now, in the list's own
// coordinates; none while no part of it is in view.
inline std::optional<double> shownRowMiddle(VirtualList& list, std::size_t row) {
    const double x = list.get_allocated_width() / 2.0;
    std::optional<int> top, bottom;
    for (int y = 0; y < list.get_allocated_height(); ++y) {
        if (list.rowAtView(x, y) != row) continue;
        if (!top) top = y;
        bottom = y;
    }
    if (!top) return std::nullopt;
    return (*top + *bottom) / 2.0;
}

// Clicks the middle of `row` (scrolled into view first when it is not).
inline bool clickListRow(VirtualList& list, std::size_t row, unsigned button = 1) {
    if (!settles(list)) return false;
    if (!shownRowMiddle(list, row)) {
        list.scrollToRow(row, RowAlign::center);
        if (!settles(list)) return false;
    }
    const auto y = shownRowMiddle(list, row);
    if (!y) return false;
    return clickAt(list, list.get_allocated_width() / 2.0, *y, button);
}

// Presses the middle of `row` and keeps the button down (releaseButton()
// lets it go).
inline bool pressListRow(VirtualList& list, std::size_t row) {
    if (!settles(list)) return false;
    const auto y = shownRowMiddle(list, row);
    if (!y) return false;
    return pressAt(list, list.get_allocated_width() / 2.0, *y);
}

}  // namespace bramet::test
