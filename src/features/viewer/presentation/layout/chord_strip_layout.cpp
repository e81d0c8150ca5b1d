/*
 * Works out the sizes of the chord strip and draws it with those same sizes, so the height
 * promised by heightFor matches where the tiles land. layoutChordStrip puts down the title, then
 * places the boxes made by tileBox in a grid when expanded or in a single row otherwise. It draws
 * at text scale 1, the default of the size functions.
 */
#include "features/viewer/presentation/layout/chord_strip_layout.hpp"

#include <algorithm>
#include <cmath>

#include "core/text/text.hpp"

namespace bramet {

namespace chord_strip {

// At scale 1 the text needs 28, so the minimum of 44 holds; it gives way above a scale of 1.8.
double titleHeight(double textScale) { return std::max(44.0, 20 * textScale + 8); }
double labelHeight(double textScale) { return 20 * textScale + 4; }

double tileHeightFor(InstrumentMode instrument, double textScale) {
    switch (instrument) {
        case InstrumentMode::bass: return labelHeight(textScale) + 118;
        case InstrumentMode::keyboard: return labelHeight(textScale) + 52.5;
        default: return labelHeight(textScale) + 100;
    }
}

// Adding 8 makes up for the last column, which has no gap after it. A width of 352 gives 360 / 120
// = 3 columns, and cells of (352 - 16) / 3 = 112.
int columnsIn(double width) { return std::max(1, static_cast<int>((width + 8) / 120)); }

double cellWidthIn(double width) {
    int columns = columnsIn(width);
    return (width - (columns - 1) * 8) / columns;
}

double heightFor(InstrumentMode instrument, int chordCount, bool expanded, double width, double textScale) {
    double tile = tileHeightFor(instrument, textScale);
    if (!expanded) return titleHeight(textScale) + tile;
    // Rounds up: 7 chords in 3 columns need (7 + 2) / 3 = 3 rows. No chords still count as one
    // row.
    int rows = std::max(1, (chordCount + columnsIn(width) - 1) / columnsIn(width));
    return titleHeight(textScale) + rows * tile + (rows - 1) * 12;
}

}  // namespace chord_strip

namespace {

// The name over the diagram, the diagram scaled to fit the room under it.
LayoutBox tileBox(const StripTile& tile, double cellWidth, double tileHeight, LineContext& ctx, bool centreInCell) {
    SheetTextStyle label{.size = 14, .weight = 700, .lineHeight = 20.0 / 14};
    double labelWidth = ctx.measurer.width(tile.shown, label);
    // The tile must have a diagram; both callers skip those without one.
    const auto& d = *tile.diagram;
    double room = tileHeight - chord_strip::labelHeight();
    // A cell width of 0 means no bound on the width. With room for 100, a diagram 125 high and 80
    // wide gets 0.8, and a cell of 112 would allow 1.4, so the height decides. The cap below keeps
    // small diagrams from being enlarged.
    double scale = d.height > 0 ? std::min(room / d.height, cellWidth > 0 ? cellWidth / std::max(1.0, d.width) : 1.0)
                                : 1.0;
    scale = std::min(scale, 1.0);
    LayoutBox diagram = scaledBox(d, scale);
    double width = centreInCell ? cellWidth : std::max(labelWidth, diagram.width);
    LayoutBox box = spacer(width, tileHeight);
    box.add(TextPrim{width / 2, 0, tile.shown, label, Ink{ColorRole::onSurface}, TextAnchor::center});
    // TextAnchor::center puts the middle of the line box on y: move it down half a line.
    std::get<TextPrim>(box.items.back()).y = label.lineBox() / 2;
    box.place(diagram, (width - diagram.width) / 2, chord_strip::labelHeight());
    // The whole tile answers the tap, name included.
    box.hits.push_back(ChordHit{{0, 0, width, tileHeight}, tile.diagramName, tile.shown});
    return box;
}

}  // namespace

LayoutBox layoutChordStrip(const std::vector<StripTile>& tiles, InstrumentMode instrument, bool expanded,
                           bool loading, const std::string& title, double width, LineContext& ctx) {
    if (tiles.empty()) return spacer(width, 0);
    double titleH = chord_strip::titleHeight();
    double tileH = chord_strip::tileHeightFor(instrument);
    LayoutBox out = spacer(width, chord_strip::heightFor(instrument, static_cast<int>(tiles.size()), expanded, width));
    SheetTextStyle titleStyle{.size = 14, .weight = 500, .lineHeight = 20.0 / 14, .letterSpacing = 0.6};
    out.add(TextPrim{0, (titleH - titleStyle.lineBox()) / 2, text::toUpper(title), titleStyle,
                     Ink{ColorRole::onSurfaceVariant}});
    // The full height is already reserved, so the content below does not move when the diagrams
    // arrive.
    if (loading) return out;
    if (expanded) {
        int columns = chord_strip::columnsIn(width);
        double cell = chord_strip::cellWidthIn(width);
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            // The place comes from the index, so a tile without a diagram leaves its cell empty;
            // in the single row it takes no room.
            if (!tiles[i].diagram) continue;
            int row = static_cast<int>(i) / columns, col = static_cast<int>(i) % columns;
            out.place(tileBox(tiles[i], cell, tileH, ctx, true), col * (cell + 8), titleH + row * (tileH + 12));
        }
        return out;
    }
    // One row; what does not fit the width is left for the expanded form.
    double x = 0;
    for (const auto& tile : tiles) {
        if (!tile.diagram) continue;
        // As wide as its content: only the height bounds the diagram.
        auto box = tileBox(tile, 0, tileH, ctx, false);
        // The first tile is placed even when it is wider than the strip. Stopping here, not
        // skipping, keeps a narrower later chord from showing out of order.
        if (x > 0 && x + box.width > width) break;
        out.place(box, x, titleH);
        x += box.width + 12;
    }
    return out;
}

}  // namespace bramet
