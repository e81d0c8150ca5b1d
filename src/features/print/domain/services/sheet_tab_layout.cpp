// Tablature (as staves when the block parses, else as monospaced slices), the
// chord rulers over it, repeat notes and the chord diagram block.

#include <algorithm>
#include <cmath>

#include "core/text/text.hpp"
#include "features/print/domain/services/layout_run.hpp"
#include "features/songs/domain/models/tab_staff.hpp"
#include "features/songs/domain/utils/tab/tab_staff_drawing.hpp"

namespace bramet::print_layout {

namespace {

// Has to equal kMargin in sheet_layout_engine.cpp: diagrams() writes straight into the header's
// page coordinates, and its left edge lines up with the title only while both agree.
constexpr double kTabPageMargin = 40;

SheetInk inkFor(TabInk ink) {
    switch (ink) {
        case TabInk::string: return SheetInk::rule;
        case TabInk::bar:
        case TabInk::mark: return SheetInk::muted;
        case TabInk::note: return SheetInk::text;
    }
    // Reached only by a value outside the enumerators, as the switch returns for each one it
    // lists.
    return SheetInk::text;
}

SheetFont fontFor(TabTextKind kind) { return kind == TabTextKind::italic ? SheetFont::italic : SheetFont::regular; }

}  // namespace

// Sets chords over the tab columns that xOf maps to x positions. The gap goes inside the strip,
// above the chords, and the strip keeps with the next one so that chords stay with their tab.
std::optional<LaidLine> LayoutRun::tabChordRow(const std::vector<TabChord>& chords,
                                               const std::function<double(int)>& xOf, double topGap) const {
    if (chords.empty()) return std::nullopt;
    const double fs = _fs;
    LaidLine strip{1.12 * fs + topGap, {}, false, true};
    double previousEnd = 0;
    bool first = true;
    for (const auto& chord : chords) {
        const MarkStyle style = markStyle(chord.chunk);
        const double width = w(style.text, style.font, 0.95 * fs);
        // A chord that would touch the previous one is pushed right: at size 10, if the last ended
        // at 40 and this one belongs at 38, it goes to 45.5. The first is exempt, or it could not
        // stand at x = 0.
        const double x = first ? xOf(chord.column) : std::max(xOf(chord.column), previousEnd + 0.55 * fs);
        strip.marks.push_back(TextMark{x, topGap + 0.8 * 1.12 * fs, style.text, style.font, 0.95 * fs, style.ink, 0});
        previousEnd = x + width;
        first = false;
    }
    return strip;
}

LaidLine LayoutRun::repeatLine(const std::string& note) const {
    const double h = 1.3 * _fs;
    return LaidLine{h, {TextMark{0, 0.8 * h, note, SheetFont::italic, _fs, SheetInk::muted, 0}}, false, false};
}

// Both ways of setting the block add to tabBreaks, which counts against two columns in bestAt().
std::vector<LaidLine> LayoutRun::tab(const TabSheetLine& line, double width) const {
    if (line.lines.empty()) return {};
    if (auto staves = TabStaff::parseBlock(line.lines)) return tabStaves(*staves, line, width);
    return tabText(line, width);
}

// Cuts all rows of the block at the same columns, so notes that stand above each other stay
// aligned in every slice.
std::vector<LaidLine> LayoutRun::tabText(const TabSheetLine& line, double width) const {
    const double fs = _fs;
    const double m = 0.8 * fs;
    const double cw = w("0", SheetFont::mono, m);
    // Characters that fit the width; a measured width of zero falls back to 10 instead of dividing
    // by it.
    const int n = cw > 0 ? static_cast<int>(std::floor(width / cw)) : 10;
    std::vector<std::u16string> rows;
    int longest = 0;
    for (const auto& l : line.lines) {
        // Columns are counted in UTF-16 units rather than bytes, so a character such as é takes
        // one column, not two.
        rows.push_back(text::toUtf16(l));
        longest = std::max(longest, static_cast<int>(rows.back().size()));
    }
    std::vector<LaidLine> out;
    int s = 0;
    while (s < longest) {
        // A slice takes at least 10 columns where that many remain, even if fewer fit, so s moves
        // forward on every pass.
        int e = std::min(s + std::max(n, 10), longest);
        if (e < longest) {
            // Looks back for the last bar line in any row, so the cut falls just after it. With 60
            // columns fitting and bars at 16, 32 and 48, e becomes 49. Stopping at s + 10 avoids
            // very short slices; with no bar found, the cut stays at the full width.
            for (int i = e - 1; i >= s + 10; --i) {
                const bool bar = std::any_of(rows.begin(), rows.end(), [i](const std::u16string& r) {
                    return i < static_cast<int>(r.size()) && r[i] == u'|';
                });
                if (bar) {
                    e = i + 1;
                    break;
                }
            }
        }
        const bool last = e >= longest;
        // Space above a continued slice. The chord row takes it if there is one, otherwise the
        // first text row does, so it is added once.
        double gap = s > 0 ? 0.55 * fs : 0;
        std::vector<TabChord> chords;
        for (const auto& c : line.chords)
            if (c.column >= s && (last || c.column < e)) chords.push_back(c);
        if (auto row = tabChordRow(chords, [s, cw](int column) { return (column - s) * cw; }, gap)) {
            out.push_back(std::move(*row));
            gap = 0;
        }
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::u16string& row = rows[r];
            std::string slice;
            if (static_cast<int>(row.size()) > s)
                slice = text::toUtf8(std::u16string_view(row).substr(s, std::max(0, std::min(e, static_cast<int>(row.size())) - s)));
            const double top = r == 0 ? gap : 0;
            // The rows of a slice keep together; only the last one allows a column break after it.
            // A row that has already ended still gets its strip, so every slice has the same
            // height.
            LaidLine strip{1.2 * m + top, {}, false, r + 1 < rows.size()};
            if (!slice.empty())
                strip.marks.push_back(TextMark{0, top + 0.8 * 1.2 * m, slice, SheetFont::mono, m, SheetInk::text, 0});
            out.push_back(std::move(strip));
        }
        if (!last) ++tabBreaks;
        s = e;
    }
    if (line.repeat) out.push_back(repeatLine(*line.repeat));
    return out;
}

// Sets each staff as one or more systems, cut to the width and stretched, and turns their shapes
// into marks. Each system is one strip, so column breaks fall between systems and not inside them.
std::vector<LaidLine> LayoutRun::tabStaves(const std::vector<TabStaff>& staves, const TabSheetLine& line,
                                           double width) const {
    const double fs = _fs;
    const double m = 0.8 * fs;
    const double u0 = w("0", SheetFont::mono, m);
    // Room for the repeat note after the last staff, including the 0.6 sizes of space before it.
    const double r = line.repeat ? w(*line.repeat, SheetFont::italic, fs) + 0.6 * fs : 0;
    const TabMeasure measure = [this](std::string_view text, TabTextKind kind, double size) {
        return w(text, fontFor(kind), size);
    };
    std::vector<LaidLine> out;
    bool repeatUsed = false;
    for (std::size_t si = 0; si < staves.size(); ++si) {
        const TabStaff& staff = staves[si];
        const bool lastStaff = si + 1 == staves.size();
        const int k = staff.labelColumns();
        const double g = k * u0;
        const double reserve = lastStaff ? r : 0;
        // Rounded against the drawing on both sides: with 240 left and columns 5 wide, 48 fit, and
        // a reserve of 32 takes 7 of them. At least one column is asked for, however narrow the
        // space.
        const auto systems = tabSystems(staff, std::max(1, static_cast<int>(std::floor((width - g) / u0))),
                                        static_cast<int>(std::ceil(reserve / u0)));
        if (systems.size() > 1) tabBreaks += static_cast<int>(systems.size()) - 1;
        const auto stretches = tabStretches(systems, u0, width - g, width - g - reserve);
        for (std::size_t j = 0; j < systems.size(); ++j) {
            const TabSystem& system = systems[j];
            const bool lastSystem = j + 1 == systems.size();
            const double unit = (j < stretches.size() ? stretches[j] : 1.0) * u0;
            double gap = out.empty() ? 0 : 0.55 * fs;
            // Chords are set over the first staff only.
            if (si == 0 && !line.chords.empty()) {
                std::vector<TabChord> chords;
                for (const auto& c : line.chords) {
                    // The first system also takes chords that stand before its start, and the last
                    // one those past its end, so chords at the edges of the block are not lost.
                    if (j > 0 && c.column < k + system.start) continue;
                    if (!lastSystem && c.column >= k + system.end) continue;
                    chords.push_back(c);
                }
                const int origin = k + system.start;
                // Chord columns count the label columns too, hence k in the origin. With k = 2, g
                // = 10 and a unit of 6, column 5 lands at 10 + 3 * 6 = 28, while column 0 would
                // give -2 and is held at 0.
                auto row = tabChordRow(
                    chords, [g, origin, unit](int column) { return std::max(0.0, g + (column - origin) * unit); },
                    gap);
                if (row) {
                    out.push_back(std::move(*row));
                    gap = 0;
                }
            }
            const TabSystemDrawing drawing = drawTabSystem(staff, system.start, system.end,
                                                           TabStaffMetrics{unit, 0.95 * m}, measure, j == 0, g);
            LaidLine strip{drawing.height + gap, {}, false, false};
            for (const auto& shape : drawing.shapes) {
                SheetMark mark = std::visit(
                    [&](const auto& sh) -> SheetMark {
                        using S = std::decay_t<decltype(sh)>;
                        if constexpr (std::is_same_v<S, TabLineShape>) {
                            return LineMark{sh.x1, sh.y1, sh.x2, sh.y2, sh.strokeWidth, inkFor(sh.ink)};
                        } else if constexpr (std::is_same_v<S, TabCurveShape>) {
                            return CurveMark{sh.x1, sh.y1, sh.cx, sh.cy, sh.x2, sh.y2, sh.strokeWidth, inkFor(sh.ink)};
                        } else if constexpr (std::is_same_v<S, TabPolylineShape>) {
                            return PolylineMark{sh.points, sh.strokeWidth, sh.closed, inkFor(sh.ink)};
                        } else {
                            const SheetFont font = fontFor(sh.kind);
                            // The shape's x is the centre of the text, while a TextMark starts at
                            // its left edge; 0.35 of the size moves y down to the baseline.
                            return TextMark{sh.x - w(sh.text, font, sh.size) / 2, sh.y + 0.35 * sh.size, sh.text, font,
                                            sh.size, inkFor(sh.ink), 0};
                        }
                    },
                    shape);
                // The drawing starts at y = 0, so it is moved below the gap that the strip height
                // already includes.
                strip.marks.push_back(bramet::shifted(mark, 0, gap));
            }
            // The repeat note goes beside the last system if it fits there; otherwise repeatUsed
            // stays false and it gets a line of its own at the end.
            if (lastStaff && lastSystem && line.repeat && drawing.width + r <= width) {
                strip.marks.push_back(TextMark{drawing.width + 0.6 * fs, drawing.stringsCenter + gap + 0.35 * fs,
                                               *line.repeat, SheetFont::italic, fs, SheetInk::muted, 0});
                repeatUsed = true;
            }
            out.push_back(std::move(strip));
        }
    }
    if (line.repeat && !repeatUsed) out.push_back(repeatLine(*line.repeat));
    return out;
}

// Flows the diagrams from left to right in page coordinates, starting a new row at the right
// margin, and returns the bottom of the last row.
double LayoutRun::diagrams(std::vector<SheetMark>& marks, double top) const {
    const double fs = _fs;
    const double pw = paperWidth(_paper);
    double x = kTabPageMargin;
    double y = top;
    double rowHeight = 0;
    for (const auto& diagram : _sheet.diagrams) {
        double boxW = 0, boxH = 0;
        // Stays empty for piano diagrams, which are sized by key width instead.
        std::optional<FretGeometry> geometry;
        if (const auto* fret = std::get_if<FretSheetDiagram>(&diagram)) {
            // At least four frets are shown, more if the voicing reaches higher. The extra 1.1
            // sizes are added only when the diagram does not start at the first fret.
            FretGeometry g{0.62 * fs, 0.7 * fs, std::max(4, fret->voicing.highestFret()), 0.75 * fs,
                           fret->voicing.baseFret >= 2 ? 1.1 * fs : 0, 0.3 * fs};
            boxW = g.gutter + 2 * g.pad + g.stringGap * (fret->strings - 1);
            boxH = g.top + g.fretGap * g.frets + g.pad;
            geometry = g;
        } else if (const auto* bass = std::get_if<BassSheetDiagram>(&diagram)) {
            FretGeometry g{0.9 * fs, 0.85 * fs, 5, 0.95 * fs, bass->box.startFret >= 2 ? 1.1 * fs : 0, 0.45 * fs};
            boxW = g.gutter + 2 * g.pad + 3 * g.stringGap;
            boxH = g.top + g.fretGap * g.frets + g.pad;
            geometry = g;
        } else if (const auto* piano = std::get_if<PianoSheetDiagram>(&diagram)) {
            // Seven white keys per octave, each 0.46 sizes wide: at size 10, two octaves take
            // 64.4. The same 0.46 is passed to the DiagramMark below, so the two must change
            // together.
            boxW = 7 * 0.46 * fs * piano->octaves;
            boxH = 2.3 * fs;
        }
        const std::string& name = diagramName(diagram);
        const double nameW = w(name, SheetFont::bold, 0.95 * fs);
        // A long name can be wider than its diagram; the cell takes the wider one and both are
        // centred in it.
        const double cell = std::max(boxW, nameW);
        // The first test keeps a cell wider than the page at the start of its row instead of
        // skipping a row for it.
        if (x > kTabPageMargin && x + cell > pw - kTabPageMargin) {
            x = kTabPageMargin;
            y += rowHeight + 0.8 * fs;
            rowHeight = 0;
        }
        marks.push_back(TextMark{x + (cell - nameW) / 2, y + 0.95 * fs, name, SheetFont::bold, 0.95 * fs,
                                 SheetInk::chord, 0});
        // The mark holds its own copy of the diagram, so it does not depend on the sheet staying
        // alive.
        marks.push_back(DiagramMark{x + (cell - boxW) / 2, y + 1.12 * 1.1 * fs, boxW, boxH,
                                    std::make_shared<const SheetDiagram>(diagram), geometry,
                                    0.46 * fs});
        // The tallest diagram sets the row height, so the next row clears all of them.
        rowHeight = std::max(rowHeight, 1.12 * 1.1 * fs + boxH);
        x += cell + 1.3 * fs;
    }
    return y + rowHeight;
}

}  // namespace bramet::print_layout
