#pragma once

// The home screen's one scroll position, split in two: its first `maximum`
// pixels fold the header away (the ghost header's height), what lies past
// them scrolls the list. Scrolling towards the end folds the header before
// the list moves; scrolling back moves the list to its top before the
// header opens again. Holds the header part (0 to maximum) and the
// collapsed flags the screen rebuilds on; plain C++, main thread only.

#include <functional>

namespace bramet {

class NestedHeaderScroll {
public:
    // Played when the header has just folded away by scrolling (never by a
    // reconcile, never when the header cannot scroll).
    std::function<void()> onSelectionClick;
    // After every change of the offset or the flags.
    std::function<void()> onChanged;

    // The header's height: the ghost header's allocated height. Below 0
    // counts as 0. The offset is not moved: reconcile() does that.
    void setMaximum(double maximum);
    double maximum() const { return _maximum; }
    bool hasDimensions() const { return _hasDimensions; }
    double offset() const { return _offset; }

    // Moves the header part to `offset` (clamped to 0 and the maximum) and
    // runs onScroll().
    void jumpTo(double offset);
    // Folds the header away completely (the letter jump's "out of view").
    void collapse() { jumpTo(_maximum); }

    // A scroll of `delta` px (positive: towards the end) with the list at
    // `listOffset`: returns the part the list must scroll itself.
    double scrollBy(double delta, double listOffset);

    // Visible header's height factor and opacity: 1 open, 0 folded away.
    double heightFactor() const;
    // Shadow over the panel's top edge: fades over the last 24 px.
    double shadowOpacity() const;

    bool collapsed() const { return _collapsed; }
    bool notScrollable() const { return _notScrollable; }
    bool reconciling() const { return _reconciling; }

    // Recomputes the two flags from the offset and the maximum; plays the
    // selection click when the header has just folded away.
    void onScroll();
    // The header's height has become `newMaximum`: a folded header stays
    // folded at its new height; an open one is pulled back only when the
    // offset lies beyond the new maximum. No selection click.
    void reconcile(double newMaximum);

private:
    void setOffset(double offset);

    double _maximum = 0;
    double _offset = 0;
    bool _hasDimensions = false;
    bool _collapsed = false;
    bool _notScrollable = false;
    bool _reconciling = false;
};

}  // namespace bramet
