/*
 * Splits scrolling between a header that folds away and the list under it. scrollBy() shares out a
 * delta, jumpTo() stores the clamped offset, onScroll() derives the two flags from it, and
 * onChanged then tells the owner. Until setMaximum() has run once, the flags stay as they are and
 * the header counts as fully open.
 */
#include "features/library/presentation/home/nested_header_scroll.hpp"

#include <algorithm>
#include <cmath>

namespace bramet {
namespace {
// The shadow fades out over the last pixels before the header is folded.
constexpr double kShadowFade = 24;
}  // namespace

void NestedHeaderScroll::setMaximum(double maximum) {
    _maximum = std::max(0.0, maximum);
    _hasDimensions = true;
}

void NestedHeaderScroll::setOffset(double offset) { _offset = std::clamp(offset, 0.0, _maximum); }

void NestedHeaderScroll::jumpTo(double offset) {
    setOffset(offset);
    onScroll();
    if (onChanged) onChanged();
}

double NestedHeaderScroll::scrollBy(double delta, double listOffset) {
    if (delta == 0) return 0;
    double header = 0;
    if (delta > 0) {
        header = std::min(delta, _maximum - _offset);
    } else if (listOffset <= 0) {
        header = std::max(delta, -_offset);
    } else {
        // The list goes back to its top first; what is left opens the header.
        const double list = std::max(delta, -listOffset);
        // With the header folded at 50 of 50 and the list at 30, a delta of -100 gives the list
        // -30 and leaves -70, which is cut to -50 for the header.
        header = std::max(delta - list, -_offset);
        if (header != 0) jumpTo(_offset + header);
        return list;
    }
    if (header != 0) jumpTo(_offset + header);
    return delta - header;
}

double NestedHeaderScroll::heightFactor() const {
    if (!_hasDimensions || _maximum <= 0) return 1;
    return std::clamp(1 - _offset / _maximum, 0.0, 1.0);
}

double NestedHeaderScroll::shadowOpacity() const {
    if (!_hasDimensions || _maximum <= 0) return 1;
    return std::clamp((_maximum - _offset) / kShadowFade, 0.0, 1.0);
}

void NestedHeaderScroll::onScroll() {
    if (!_hasDimensions) return;
    const bool notScrollable = _maximum <= 0;
    // Within one pixel of the maximum counts as folded, so a fractional offset that stops just
    // short still sets the flag.
    const bool collapsed = notScrollable || _offset >= _maximum - 1;
    if (collapsed == _collapsed && notScrollable == _notScrollable) return;
    const bool justCollapsed = collapsed && !_collapsed && !notScrollable && !_reconciling;
    _collapsed = collapsed;
    _notScrollable = notScrollable;
    if (justCollapsed && onSelectionClick) onSelectionClick();
}

void NestedHeaderScroll::reconcile(double newMaximum) {
    // Read before setMaximum(), since onScroll() below overwrites the flags. A header folded at
    // 100 whose height becomes 140 moves to 140; one open at 60 stays there.
    const bool wasCollapsed = _collapsed && !_notScrollable;
    setMaximum(newMaximum);
    bool jump = false;
    if (wasCollapsed) {
        jump = std::abs(_offset - _maximum) > 0.5;
    } else {
        jump = _offset > _maximum + 0.5;
    }
    // Keeps onScroll() from playing the click when the new height, not the user, folds the header.
    _reconciling = true;
    if (jump) _offset = _maximum;
    onScroll();
    _reconciling = false;
    if (onChanged) onChanged();
}

}  // namespace bramet
