#pragma once

// Paints laid-out sheet marks on a cairo context: texts, lines, polylines,
// curves and chord diagrams (fretboards, piano keys, bass boxes) in the print
// inks. A const function of its inputs; draws on a PDF page or, in tests and
// previews, on an image surface. Any thread (one context per thread).

#include <cairo.h>

#include <string_view>

#include "features/print/data/services/print_text.hpp"
#include "features/print/domain/models/sheet_marks.hpp"

namespace bramet {

struct InkColor {
    double r, g, b;
};
InkColor inkColor(SheetInk ink);

// The size of a bass note's label in a note of `radius`: shorter labels are set larger.
double bassLabelSize(double radius, std::string_view label);

void paintSheetPage(cairo_t* cr, const SheetPage& page, const PrintText& text);
void paintSheetMark(cairo_t* cr, const SheetMark& mark, const PrintText& text);

}  // namespace bramet
