#pragma once

// The spacing preset of the sheet: paddings, gaps, label sizes and whether
// labels are filled chips or plain text. Immutable value; any thread.

#include <cstddef>
#include <functional>

namespace bramet {

struct ViewerDensity {
    bool filledChips = true;
    double chipPaddingX = 4;  // of a compact chip
    double chipPaddingY = 2;
    double blockGap = 6;      // right of a syllable block's label
    double lineGap = 8;       // below every sheet line
    double sectionGapAbove = 16;
    double sectionGapBelow = 4;
    bool sectionLabelBoxed = true;
    double sectionLabelScale = 1.0;
    double emptyLineFactor = 0.75;  // empty line height in font sizes
    bool compactHeader = false;
    bool compactChips = false;  // every chip takes the compact padding

    static const ViewerDensity& regular();
    static const ViewerDensity& tight();
    // Labels as plain coloured text (the app setting that turns chip fill off).
    ViewerDensity withoutFill() const;

    // The room a block label needs beyond its measured text.
    double labelExtra() const { return (filledChips ? 2 * chipPaddingX + 4 : 0) + blockGap; }

    bool operator==(const ViewerDensity&) const = default;
    std::size_t hash() const;
};

}  // namespace bramet

template <>
struct std::hash<bramet::ViewerDensity> {
    std::size_t operator()(const bramet::ViewerDensity& v) const { return v.hash(); }
};
