/*
 * Lays out one tab block either as drawn staves or as raw monospace text. layoutTabBlock gets the
 * staves from the context's cache or by parsing, and falls back to textForm when there are none.
 * Both forms cut the block to the width, set tabChordRow's chips over the matching piece and stack
 * the pieces in a column; stavesForm also turns each system's shapes into primitives with
 * tabSystemPrimitives. Chords, notes and line breaks agree only while measuring and drawing use
 * the same font size and text styles.
 */
#include "features/viewer/presentation/layout/tab_block_layout.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/text/text.hpp"
#include "features/songs/domain/models/tab_staff.hpp"
#include "features/songs/domain/utils/tab/tab_chord_columns.hpp"
#include "features/viewer/presentation/layout/chips.hpp"
#include "features/viewer/presentation/layout/tab_block_cache.hpp"

namespace bramet {

namespace {

SheetTextStyle monoStyle(double size) { return SheetTextStyle{.size = size, .family = FontFamily::monospace, .lineHeight = 1.2}; }

// Shared by tabTextMeasure and tabSystemPrimitives, so a text is measured in the very style it is
// drawn in.
SheetTextStyle tabTextStyle(TabTextKind kind, double size) {
    return SheetTextStyle{.size = size,
                     .weight = kind == TabTextKind::note ? 500 : 400,
                     .italic = kind == TabTextKind::italic,
                     .lineHeight = 1.0,
                     .tabularFigures = true};
}

// Width the block cannot use for columns: 32, or 48 in a chorus with the default bar width of 4,
// whose indent is 16.
double paddingOffset(bool inChorus, const LineContext& ctx) { return 32 + (inChorus ? ctx.scope.chorusIndent() : 0); }

double repeatWidth(const std::optional<std::string>& repeat, double blockFont, LineContext& ctx) {
    if (!repeat) return 0;
    return ctx.measurer.width(*repeat, chipTextStyle(blockFont)) + 12 + 8;
}

LayoutBox withRepeat(const LayoutBox& block, const std::optional<std::string>& repeat, double blockFont, double width,
                     LineContext& ctx) {
    if (!repeat) return block;
    return wrapRow({block, annotationChip(*repeat, blockFont, false, ctx)}, width, 8, 4, RunAlign::center);
}

LayoutBox textForm(const TabBlockInput& in, double width, LineContext& ctx) {
    const auto& s = *in.settings;
    double blockFont = 0.9 * s.fontSize;
    // Columns per chunk, at least 10 so that a tiny width still makes progress. Width 400 with
    // font size 20 gives a block font of 18 and (400 - 32) / 10.26, so 35 columns outside a
    // chorus.
    int n = std::max(10, static_cast<int>(std::floor((width - paddingOffset(in.inChorus, ctx)) / (0.57 * blockFont))));
    std::vector<std::u16string> lines;
    int longest = 0;
    for (const auto& l : *in.tabLines) {
        lines.push_back(text::toUtf16(l));
        longest = std::max(longest, static_cast<int>(lines.back().size()));
    }
    SheetTextStyle style = monoStyle(blockFont);
    std::vector<LayoutBox> chunks;
    for (int start = 0; start < longest;) {
        int end = std::min(start + n, longest);
        // A chunk that is not the last ends on a bar where it can: from 0 with 35 columns, a bar
        // at 30 ends it at 31, and the next chunk starts there. Bars in the first 10 columns are
        // passed over so that a break does not leave a tiny chunk; without a bar the cut is at 35.
        if (end < longest) {
            // Break just after the rightmost bar in the window, if any.
            for (int col = end - 1; col >= start + 10; --col) {
                bool bar = std::any_of(lines.begin(), lines.end(), [col](const std::u16string& l) {
                    return col < static_cast<int>(l.size()) && l[static_cast<std::size_t>(col)] == u'|';
                });
                if (bar) {
                    end = col + 1;
                    break;
                }
            }
        }
        std::vector<LayoutBox> rows;
        if (in.chordRuler) {
            if (auto row = tabChordRow(*in.chordRuler, s, start, end, blockFont, width, {}, ctx)) rows.push_back(*row);
        }
        for (const auto& l : lines) {
            std::string piece;
            if (start < static_cast<int>(l.size())) {
                piece = text::toUtf8(std::u16string_view(l).substr(static_cast<std::size_t>(start),
                                                                   static_cast<std::size_t>(end - start)));
            }
            // A line that ended before this chunk still gives an empty row of normal height, so
            // each string keeps its place.
            LayoutBox row{ctx.measurer.width(piece, style), style.lineBox(), {}, {}};
            if (!piece.empty()) row.add(TextPrim{0, 0, piece, style, Ink{ColorRole::onSurface}});
            rows.push_back(std::move(row));
        }
        chunks.push_back(column(std::move(rows)));
        start = end;
    }
    return withRepeat(column(std::move(chunks), 12), in.repeat, blockFont, width, ctx);
}

LayoutBox stavesForm(const TabBlockInput& in, const std::vector<TabStaff>& staves, double width, LineContext& ctx) {
    const auto& s = *in.settings;
    double blockFont = 0.9 * s.fontSize;
    double c = tabColumnWidth(blockFont, ctx);
    double tabFont = 0.85 * blockFont;
    double a = width - paddingOffset(in.inChorus, ctx);
    double repeatW = repeatWidth(in.repeat, blockFont, ctx);
    auto measure = tabTextMeasure(ctx.measurer);
    std::vector<LayoutBox> rows;
    bool firstOfBlock = true;
    for (std::size_t si = 0; si < staves.size(); ++si) {
        const auto& staff = staves[si];
        bool lastStaff = si + 1 == staves.size();
        int p = staff.labelColumns();
        double lead = p * c;
        // Label columns come off before counting: with c 10, a 400 and p 2, lead is 20 and 38
        // columns remain. At least one is kept however narrow the sheet is.
        int bodyColumns = std::max(1, static_cast<int>(std::floor((a - lead) / c)));
        // The repeat note goes with the last system of the last staff, so only that staff sets
        // room aside; 60 pixels at c 10 become 6 columns.
        double reserve = lastStaff ? repeatW : 0;
        int reserveColumns = static_cast<int>(std::ceil(reserve / c));
        auto systems = tabSystems(staff, bodyColumns, reserveColumns);
        auto stretches = tabStretches(systems, c, a - lead, a - lead - reserve);
        for (std::size_t k = 0; k < systems.size(); ++k) {
            const auto& sys = systems[k];
            bool lastSystem = k + 1 == systems.size();
            if (!firstOfBlock) rows.push_back(spacer(0, 0.6 * tabFont));
            firstOfBlock = false;
            double stretch = k < stretches.size() ? stretches[k] : 1.0;
            // The ruler is set over the first staff only. Its columns include the labels while
            // sys.start counts from the staff's body, hence the added p. The first system also
            // takes chords above the labels, and the last has no upper bound, so chords past the
            // staff's end are kept. Chips use the stretched column to stay over their notes.
            if (si == 0 && in.chordRuler) {
                ChordRowOptions opts{.leading = lead, .column = stretch * c};
                if (k == 0) opts.firstColumn = 0;
                std::optional<int> to;
                if (!lastSystem) to = p + sys.end;
                if (auto row = tabChordRow(*in.chordRuler, s, p + sys.start, to, blockFont, width, opts, ctx)) {
                    rows.push_back(std::move(*row));
                }
            }
            auto drawing = drawTabSystem(staff, sys.start, sys.end, TabStaffMetrics{stretch * c, tabFont}, measure,
                                         k == 0, lead);
            LayoutBox system{drawing.width, drawing.height, tabSystemPrimitives(drawing, ctx.scope.ink), {}, true};
            if (lastStaff && lastSystem && in.repeat) {
                auto note = annotationChip(*in.repeat, blockFont, false, ctx);
                if (drawing.width + repeatW > a) {
                    std::vector<LayoutBox> parts;
                    parts.push_back(std::move(system));
                    parts.push_back(std::move(note));
                    system = column(std::move(parts), 4);
                } else {
                    // Raised when the note stands taller than the strings' middle.
                    const double noteTop = drawing.stringsCenter - note.height / 2;
                    // With stringsCenter 10 and a note 28 high, noteTop is -4: both parts move
                    // down by 4, so the note starts at 0 and the system at 4.
                    const double shift = std::max(0.0, -noteTop);
                    const double noteWidth = note.width;
                    const double noteHeight = note.height;
                    LayoutBox beside;
                    beside.place(std::move(system), 0, shift);
                    beside.place(std::move(note), drawing.width + 8, noteTop + shift);
                    beside.width = drawing.width + 8 + noteWidth;
                    beside.height = std::max(drawing.height + shift, noteTop + shift + noteHeight);
                    system = std::move(beside);
                }
            }
            rows.push_back(std::move(system));
        }
    }
    return column(std::move(rows));
}

}  // namespace

double tabColumnWidth(double blockFontSize, LineContext& ctx) {
    // Averaged over 20 glyphs, so rounding in the measurer weighs a twentieth of what it would on
    // one.
    return ctx.measurer.width("MMMMMMMMMMMMMMMMMMMM", monoStyle(blockFontSize)) / 20;
}

ColorRole tabInkRole(TabInk ink, bool inkStyle) {
    if (inkStyle) return ColorRole::onSurface;
    switch (ink) {
        case TabInk::string: return ColorRole::outline;
        case TabInk::note: return ColorRole::onSurface;
        case TabInk::mark:
        case TabInk::bar: return ColorRole::onSurfaceVariant;
    }
    return ColorRole::onSurface;
}

std::vector<Primitive> tabSystemPrimitives(const TabSystemDrawing& drawing, bool inkStyle) {
    std::vector<Primitive> out;
    out.reserve(drawing.shapes.size());
    for (const auto& shape : drawing.shapes) {
        Ink ink{tabInkRole(inkOf(shape), inkStyle)};
        // A curve carries its control point and stays open, a polyline carries its points and
        // closed flag; the last branch takes text, centred on its point.
        std::visit(
            [&](const auto& sh) {
                using T = std::decay_t<decltype(sh)>;
                if constexpr (std::is_same_v<T, TabLineShape>) {
                    out.push_back(LinePrim{sh.x1, sh.y1, sh.x2, sh.y2, sh.strokeWidth, ink, true});
                } else if constexpr (std::is_same_v<T, TabCurveShape>) {
                    out.push_back(PathPrim{{{sh.x1, sh.y1}, {sh.x2, sh.y2}}, std::pair{sh.cx, sh.cy}, false,
                                           sh.strokeWidth, ink});
                } else if constexpr (std::is_same_v<T, TabPolylineShape>) {
                    out.push_back(PathPrim{sh.points, std::nullopt, sh.closed, sh.strokeWidth, ink});
                } else {
                    out.push_back(TextPrim{sh.x, sh.y, sh.text, tabTextStyle(sh.kind, sh.size), ink, TextAnchor::center});
                }
            },
            shape);
    }
    return out;
}

TabMeasure tabTextMeasure(TextMeasurer& measurer) {
    // The measurer is captured by reference, so the returned function must not outlive it.
    return [&measurer](std::string_view text, TabTextKind kind, double size) {
        return measurer.width(text, tabTextStyle(kind, size));
    };
}

std::optional<LayoutBox> tabChordRow(const ChordProLine& ruler, const ViewerSettings& s, int from,
                                     std::optional<int> to, double fontSize, double maxWidth,
                                     const ChordRowOptions& options, LineContext& ctx) {
    // firstColumn changes which chords are taken, but positions still count from `from`: with from
    // 2, leading 20 and column 10, a chord at 0 lands at -4 and is then raised to 0.
    int lower = options.firstColumn.value_or(from);
    int upper = to.value_or(INT_MAX);
    double column = options.column.value_or(tabColumnWidth(fontSize, ctx));
    LayoutBox row;
    double right = -INFINITY;
    bool any = false;
    for (const auto& entry : chordColumnsOf(ruler)) {
        if (entry.column < lower || entry.column >= upper) continue;
        const auto& seg = entry.segment;
        bool chord = seg.chord && !seg.chord->empty();
        if (!chord && !(seg.annotation && !seg.annotation->empty())) continue;
        std::string shown = chord ? ctx.displayName(*seg.chord, s) : *seg.annotation;
        LayoutBox chip = chord ? chordChip(*seg.chord, shown, fontSize, true, ctx)
                               : annotationChip(*seg.annotation, fontSize, true, ctx);
        double w = ctx.measurer.width(shown, chipTextStyle(fontSize));
        double x = (entry.column - from) * column + options.leading - 4;
        // Keeps 2 pixels to the previous chip: with column 10 and no leading, a 20-wide chord at
        // column 8 spans 76 to 104, and one at column 10 moves from 96 to 106. The limits of the
        // row are applied after this.
        x = std::max(x, right + 2);
        if (x + w + 8 > maxWidth) x = maxWidth - (w + 8);
        x = std::max(x, 0.0);
        right = x + w + 8;
        row.place(chip, x, 0);
        any = true;
    }
    if (!any) return std::nullopt;
    // As tall as one compact chip, with 2 pixels under it.
    double chipHeight = chordChip("A", "A", fontSize, true, ctx).height;
    // The row takes the full width, and at one font size the same height even when it holds
    // annotations only.
    row.width = maxWidth;
    row.height = chipHeight + 2;
    return row;
}

LayoutBox layoutTabBlock(const TabBlockInput& input, double width, LineContext& ctx) {
    if (input.tabLines->empty()) return {};
    if (ctx.tabBlocks) {
        // The shared pointer is held for the whole call, since stavesForm reads the staves by
        // reference. The cache also stores failed parses, so an empty optional and an empty list
        // both lead to the text form.
        const auto staves = ctx.tabBlocks->staves(*input.tabLines);
        if (!*staves || (*staves)->empty()) return textForm(input, width, ctx);
        return stavesForm(input, **staves, width, ctx);
    }
    auto staves = TabStaff::parseBlock(*input.tabLines);
    if (!staves || staves->empty()) return textForm(input, width, ctx);
    return stavesForm(input, *staves, width, ctx);
}

}  // namespace bramet
