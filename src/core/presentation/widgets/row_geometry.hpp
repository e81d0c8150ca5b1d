#pragma once

// Where the rows of a VirtualList stand: every row has the same extent, so
// the visible range, the row under a point and the offset that shows a row
// are plain arithmetic, whatever the number of rows. No GTK.

#include <cstddef>
#include <optional>

namespace bramet {

enum class RowAlign { nearest, start, center };

struct RowGeometry {
    double rowExtent = 56;
    double topInset = 0;     // room left free above the first row (a floating bar)
    double bottomInset = 0;  // and under the last
    std::size_t count = 0;

    double extent() const { return topInset + rowExtent * static_cast<double>(count) + bottomInset; }
    double rowTop(std::size_t row) const { return topInset + rowExtent * static_cast<double>(row); }

    // The row at content y, none above the first, below the last or in the insets.
    std::optional<std::size_t> rowAt(double y) const;

    // Rows meeting [top, bottom), as [first, last).
    struct Range {
        std::size_t first = 0;
        std::size_t last = 0;
        bool empty() const { return first >= last; }
        std::size_t size() const { return empty() ? 0 : last - first; }
    };
    Range rowsMeeting(double top, double bottom) const;

    // The offset that shows `row` in a view of `viewport` px now at `offset`,
    // clamped to the scrollable range.
    double offsetShowing(std::size_t row, RowAlign align, double offset, double viewport) const;

    // Whole rows that fit in a view (at least 1): the step of Page Up/Down.
    std::size_t rowsPerPage(double viewport) const;
};

}  // namespace bramet
