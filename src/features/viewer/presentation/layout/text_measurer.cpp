/*
 * Folds the fields that the defaulted equality compares into one hash, so equal styles hash
 * equally; WidthCache mixes the result into its keys.
 */
#include "features/viewer/presentation/layout/text_measurer.hpp"

#include "core/utils/record_ops.hpp"

namespace bramet {

std::size_t SheetTextStyle::hash() const {
    return HashBuilder()
        .add(size)
        .add(weight)
        .add(italic)
        .add(static_cast<int>(family))
        .add(lineHeight)
        .add(letterSpacing)
        .add(tabularFigures)
        .add(underline)
        .add(strikethrough)
        .value();
}

}  // namespace bramet
