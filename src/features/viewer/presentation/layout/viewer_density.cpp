/*
 * Supplies the two shared spacing presets, a variant of a preset without fills, and the hash that
 * goes with the defaulted equality.
 */
#include "features/viewer/presentation/layout/viewer_density.hpp"

#include "core/utils/record_ops.hpp"

namespace bramet {

const ViewerDensity& ViewerDensity::regular() {
    static const ViewerDensity value{};
    return value;
}

// Designated initialisers must follow the order in which the struct declares its fields.
const ViewerDensity& ViewerDensity::tight() {
    static const ViewerDensity value{
        .filledChips = true,
        .chipPaddingX = 3,
        .chipPaddingY = 0,
        .blockGap = 4,
        .lineGap = 2,
        .sectionGapAbove = 8,
        .sectionGapBelow = 2,
        .sectionLabelBoxed = true,
        .sectionLabelScale = 0.85,
        .emptyLineFactor = 0.4,
        .compactHeader = true,
        .compactChips = true,
    };
    return value;
}

// Works on a copy, so the shared presets stay unchanged. With the fill off, labelExtra() shrinks
// to blockGap alone: regular drops from 18 to 6, tight from 14 to 4.
ViewerDensity ViewerDensity::withoutFill() const {
    ViewerDensity d = *this;
    d.filledChips = false;
    d.sectionLabelBoxed = false;
    d.chipPaddingX = 0;
    d.chipPaddingY = 0;
    return d;
}

std::size_t ViewerDensity::hash() const {
    return HashBuilder()
        .add(filledChips)
        .add(chipPaddingX)
        .add(chipPaddingY)
        .add(blockGap)
        .add(lineGap)
        .add(sectionGapAbove)
        .add(sectionGapBelow)
        .add(sectionLabelBoxed)
        .add(sectionLabelScale)
        .add(emptyLineFactor)
        .add(compactHeader)
        .add(compactChips)
        .value();
}

}  // namespace bramet
