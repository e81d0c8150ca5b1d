#pragma once

// Lays out a block of ASCII tablature: drawn staves when it parses as
// tablature, else its raw lines in chunks of columns; chords of the ruler
// line set over it and a repeat note beside or under it. Pure over the
// measurer; main thread only.

#include <optional>
#include <string>
#include <vector>

#include "features/songs/domain/models/chordpro_document.hpp"
#include "features/songs/domain/models/tab_system_drawing.hpp"
#include "features/songs/domain/utils/tab/tab_staff_drawing.hpp"
#include "features/viewer/presentation/layout/layout_box.hpp"
#include "features/viewer/presentation/layout/line_context.hpp"

namespace bramet {

struct TabBlockInput {
    const std::vector<std::string>* tabLines = nullptr;
    const ViewerSettings* settings = nullptr;
    bool inChorus = false;
    const ChordProLine* chordRuler = nullptr;  // none when chords are hidden
    std::optional<std::string> repeat;
};

LayoutBox layoutTabBlock(const TabBlockInput& input, double width, LineContext& ctx);

// The chips of the ruler whose column lies in [from, to) (the lower bound
// is `firstColumn` when given), placed left to right without overlapping and
// kept inside `maxWidth`; none when no chord falls in the range.
struct ChordRowOptions {
    double leading = 0;
    std::optional<double> column;  // default: the monospace column width
    std::optional<int> firstColumn;
};
std::optional<LayoutBox> tabChordRow(const ChordProLine& ruler, const ViewerSettings& settings, int from,
                                     std::optional<int> to, double fontSize, double maxWidth,
                                     const ChordRowOptions& options, LineContext& ctx);

// Width of one monospace column at the block font size.
double tabColumnWidth(double blockFontSize, LineContext& ctx);

// The colour role of each tab ink, plain or in the ink style.
ColorRole tabInkRole(TabInk ink, bool inkStyle);

// The primitives of one drawn system at (0, 0), tab texts with tabular figures.
std::vector<Primitive> tabSystemPrimitives(const TabSystemDrawing& drawing, bool inkStyle);

// Measures tab texts as they are drawn.
TabMeasure tabTextMeasure(TextMeasurer& measurer);

}  // namespace bramet
