#pragma once

// The chord diagram strip as laid-out primitives: the title row ("CHORDS"
// and room for its buttons), then one tile per chord (its name over its
// diagram), in one row or wrapped over as many rows as needed, with the
// sizes that decide the strip's height. Pure; main thread only (through the
// measurer).

#include <optional>
#include <string>
#include <vector>

#include "core/domain/score_enums.hpp"
#include "features/viewer/presentation/layout/layout_box.hpp"
#include "features/viewer/presentation/layout/line_context.hpp"

namespace bramet {

namespace chord_strip {

double titleHeight(double textScale = 1);
double labelHeight(double textScale = 1);
double tileHeightFor(InstrumentMode instrument, double textScale = 1);
// (width + 8) / 120, truncated, at least 1.
int columnsIn(double width);
double cellWidthIn(double width);
// The strip's full height for a number of chords.
double heightFor(InstrumentMode instrument, int chordCount, bool expanded, double width, double textScale = 1);

}  // namespace chord_strip

// One tile: the name as shown, the name its diagram was looked up under and
// the diagram (none: an empty tile).
struct StripTile {
    std::string shown;
    std::string diagramName;
    std::optional<LayoutBox> diagram;
};

// The strip for `width`; the tiles answer taps through hit regions (their
// chord is the diagram name). A strip still waiting for its data is the
// title row over an empty band.
LayoutBox layoutChordStrip(const std::vector<StripTile>& tiles, InstrumentMode instrument, bool expanded,
                           bool loading, const std::string& title, double width, LineContext& ctx);

}  // namespace bramet
