#pragma once

// The ink of a ChordPro sheet: strokes anchored to song lines are painted
// over the lines in view, each from its character's origin at the line's font
// size, and the lines are collected for the drawing input in any widget's
// coordinates. Everything is read from the layout and the strokes at each
// call; nothing is kept between frames. Main thread only.

#include <cairo.h>

#include <vector>

#include "features/annotations/domain/annotation_stroke.hpp"
#include "features/viewer/presentation/layout/display_list.hpp"

namespace Gtk {
class Widget;
}

namespace bramet {

class SheetCanvas;
class SheetTextCache;

// Lines within this distance of the clip are painted too: ink runs past its line.
inline constexpr double kInkPaintReach = 250;

// Paints on `cr` in sheet coordinates; `clip` is the part of the sheet painted.
void paintTextAnnotations(cairo_t* cr, const DisplayList& list, const StrokeList& strokes, const Rect& clip,
                          SheetTextCache& texts, const FontFamilies& families);

struct CollectedLine {
    double fontSize = 0;
    int lineIndex = 0;
    const AnnotationLineMarker* marker = nullptr;  // valid until the sheet lays out again
    Rect rect;                                     // in the given widget's coordinates
};

// Every song line of the sheet's current layout, rectangles in `box`'s
// coordinates (through the scroll offset and the insets), in layout order.
std::vector<CollectedLine> collectAnnotationLines(SheetCanvas& sheet, Gtk::Widget& box);

}  // namespace bramet
