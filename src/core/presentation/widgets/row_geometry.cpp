/*
 * Converts between content pixels and row indexes by taking off the top inset and dividing or
 * multiplying by the one row extent. The methods read the struct's fields and change nothing, so
 * they can be called in any order. A row extent of zero or less is caught before it would be a
 * divisor, and indexes are held to count.
 */
#include "core/presentation/widgets/row_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace bramet {

std::optional<std::size_t> RowGeometry::rowAt(double y) const {
    if (rowExtent <= 0 || count == 0 || y < topInset) return std::nullopt;
    const auto row = static_cast<std::size_t>(std::floor((y - topInset) / rowExtent));
    if (row >= count) return std::nullopt;
    return row;
}

RowGeometry::Range RowGeometry::rowsMeeting(double top, double bottom) const {
    if (rowExtent <= 0 || count == 0 || bottom <= top) return {};
    const double from = std::max(0.0, (top - topInset) / rowExtent);
    const double to = (bottom - topInset) / rowExtent;
    if (to <= 0) return {};
    const auto first = std::min(count, static_cast<std::size_t>(std::floor(from)));
    // With ten 56 px rows and no insets, the span 100 to 300 gives floor(1.79) = 1 and ceil(5.36)
    // = 6: rows 1 to 5, both cut ones included.
    const auto last = std::min(count, static_cast<std::size_t>(std::ceil(to)));
    return {first, std::max(first, last)};
}

double RowGeometry::offsetShowing(std::size_t row, RowAlign align, double offset, double viewport) const {
    const double maxOffset = std::max(0.0, extent() - viewport);
    if (count == 0) return std::clamp(offset, 0.0, maxOffset);
    row = std::min(row, count - 1);
    const double top = rowTop(row);
    const double bottom = top + rowExtent;
    // Rows under a floating bar count as hidden: keep them clear of the insets.
    const double viewTop = offset + topInset;
    const double viewBottom = offset + viewport - bottomInset;
    double next = offset;
    switch (align) {
        case RowAlign::start:
            next = top - topInset;
            break;
        case RowAlign::center:
            // The middle is that of the whole view, insets included.
            next = top - (viewport - rowExtent) / 2;
            break;
        case RowAlign::nearest:
            if (top < viewTop) {
                next = top - topInset;
            } else if (bottom > viewBottom) {
                // A row ending at 616 in a 400 px view with a 50 px bottom inset gives 266, which
                // puts its end at 350, just above the bar.
                next = bottom - viewport + bottomInset;
            }
            break;
    }
    return std::clamp(next, 0.0, maxOffset);
}

std::size_t RowGeometry::rowsPerPage(double viewport) const {
    if (rowExtent <= 0) return 1;
    const double room = std::max(0.0, viewport - topInset - bottomInset);
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(room / rowExtent)));
}

}  // namespace bramet
