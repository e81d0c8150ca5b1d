#pragma once

// One way to set a sheet text in Pango, shared by measuring and painting so
// the two agree: absolute pixel sizes, no metric hinting, letter spacing and
// tabular figures as attributes. Main thread only.

#include <pango/pango.h>

#include <string>
#include <string_view>

#include "features/viewer/presentation/layout/text_measurer.hpp"

namespace bramet {

// Unhinted metrics on the context: widths then do not depend on the surface.
void prepareSheetContext(PangoContext* context);

// The layout holds the text on one line in the style.
void setSheetText(PangoLayout* layout, std::string_view text, const SheetTextStyle& style, const FontFamilies& families);

PangoFontDescription* sheetFont(const SheetTextStyle& style, const FontFamilies& families);

}  // namespace bramet
