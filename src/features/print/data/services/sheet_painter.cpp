/*
 * Turns the marks of a page into cairo calls, in their stored order, so a later mark covers an
 * earlier one. paintSheetMark picks the drawing by the mark's type and hands diagrams to the fret,
 * piano or bass painter, which derive all positions from the mark's corner and a few gaps. Color,
 * line width, caps and joins stay set on the context from one mark to the next. Branches that
 * switch to round caps or joins therefore switch back when done.
 */
#include "features/print/data/services/sheet_painter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace bramet {

namespace {

// Dividing by 255.0 keeps the fraction that integer division would lose: 92 becomes about 0.36.
constexpr InkColor rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
constexpr InkColor kDark = rgb(20, 20, 20);
constexpr InkColor kWhite = rgb(255, 255, 255);
constexpr InkColor kMutedGrey = rgb(92, 92, 92);
constexpr InkColor kRuleGrey = rgb(140, 140, 140);
constexpr InkColor kBlackKey = rgb(58, 58, 58);

void color(cairo_t* cr, InkColor c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// The stroke uses the color, width and cap already set, and also draws any path still pending on
// the context. It leaves the path empty.
void strokeLine(cairo_t* cr, double x1, double y1, double x2, double y2) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
}

void circle(cairo_t* cr, double x, double y, double r) {
    // Without a new sub-path, cairo would join the current point to the start of the arc with a
    // line. The caller fills or strokes the circle.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
}

// Draws the grid from (x0, y0), its top left corner, with string 0 at the left and frets running
// down. The voicing's fret numbers count from the first drawn space, not from the neck's nut: fret
// 1 sits in the top space whatever baseFret is.
void paintFret(cairo_t* cr, const DiagramMark& mark, const FretSheetDiagram& d, const PrintText& text) {
    if (!mark.geometry) return;
    const FretGeometry& g = *mark.geometry;
    const double s = g.stringGap, f = g.fretGap;
    const int n = g.frets;
    const double x0 = mark.x + g.gutter + g.pad;
    const double y0 = mark.y + g.top;
    // Taken from the smaller gap, so dots on neighboring strings or frets do not touch: gaps of 10
    // and 12 give a radius of 3.6, and crosses and open rings reach 2.88.
    const double r = 0.36 * std::min(s, f);
    const double k = 0.8 * r;
    const int strings = d.strings;
    color(cr, kDark);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_width(cr, 0.5);
    for (int i = 0; i < strings; ++i) strokeLine(cr, x0 + i * s, y0, x0 + i * s, y0 + n * f);
    // n spaces need n + 1 lines. The top one is thick, as the nut, only when the diagram starts at
    // fret 1.
    for (int i = 0; i <= n; ++i) {
        cairo_set_line_width(cr, i == 0 && d.voicing.baseFret == 1 ? 1.8 : 0.5);
        strokeLine(cr, x0, y0 + i * f, x0 + (strings - 1) * s, y0 + i * f);
    }
    if (g.gutter > 0) {
        // The label counts the capo in: base fret 3 with capo 2 prints 5. Its baseline lies 0.35
        // of the font size below the middle of the first space, which centers the digits by eye
        // height.
        color(cr, kMutedGrey);
        text.show(cr, std::to_string(d.voicing.baseFret + d.capo), SheetFont::regular, 0.75 * f, 0, mark.x,
                  y0 + 0.5 * f + 0.35 * 0.75 * f);
    }
    const double ym = y0 - 0.45 * g.top;
    // A voicing may list more or fewer frets than there are strings; the marks stop at the shorter
    // of the two.
    const int entries = std::min<int>(strings, static_cast<int>(d.voicing.frets.size()));
    color(cr, kDark);
    cairo_set_line_width(cr, 0.7);
    for (int i = 0; i < entries; ++i) {
        const int v = d.voicing.frets[i];
        const double xi = x0 + i * s;
        // A negative entry is a cross and zero a hollow circle, both above the grid. Fretted
        // strings are left to the last loop.
        if (v < 0) {
            cairo_move_to(cr, xi - k, ym - k);
            cairo_line_to(cr, xi + k, ym + k);
            cairo_move_to(cr, xi - k, ym + k);
            cairo_line_to(cr, xi + k, ym - k);
            cairo_stroke(cr);
        } else if (v == 0) {
            cairo_new_path(cr);
            circle(cr, xi, ym, k);
            cairo_stroke(cr);
        }
    }
    // A barre runs from the first to the last string stopped exactly at its fret, across strings
    // fretted higher between them. Frets 1 3 3 2 1 1 with a barre at 1 find strings 0, 4 and 5, so
    // the line spans strings 0 to 5.
    for (int b : d.voicing.barres) {
        std::vector<int> on;
        for (std::size_t i = 0; i < d.voicing.frets.size(); ++i)
            if (d.voicing.frets[i] == b) on.push_back(static_cast<int>(i));
        // One string gives no span; its ordinary dot below is enough.
        if (on.size() < 2) continue;
        // With a width of two radii and round caps, the ends of the line match the dots drawn on
        // them.
        cairo_set_line_width(cr, 2 * r);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        const double y = y0 + (b - 0.5) * f;
        strokeLine(cr, x0 + on.front() * s, y, x0 + on.back() * s, y);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    }
    for (int i = 0; i < entries; ++i) {
        const int v = d.voicing.frets[i];
        if (v <= 0) continue;
        cairo_new_path(cr);
        circle(cr, x0 + i * s, y0 + (v - 0.5) * f, r);
        cairo_fill(cr);
    }
}

void pianoDot(cairo_t* cr, InkColor c, bool ring, double x, double y, double radius) {
    color(cr, c);
    cairo_new_path(cr);
    if (ring) {
        // The stroke straddles its path, so the ring reaches from 0.475 to 1.025 of the radius,
        // about the outer size of a filled dot.
        cairo_set_line_width(cr, 0.55 * radius);
        circle(cr, x, y, 0.75 * radius);
        cairo_stroke(cr);
    } else {
        circle(cr, x, y, radius);
        cairo_fill(cr);
    }
}

// Paints in layers: white key outlines, then black keys over their edges, then the dots. Drawing
// dots along with the keys would let a later key cover them.
void paintPiano(cairo_t* cr, const DiagramMark& mark, const PianoSheetDiagram& d) {
    const double w = mark.keyWidth, h = mark.height;
    const double X = mark.x, Y = mark.y;
    auto marked = [&](int semitone) {
        return std::find(d.keys.begin(), d.keys.end(), semitone) != d.keys.end() || (d.bass && *d.bass == semitone);
    };
    // The bass is a ring on its first-octave key, voiced or not.
    auto ring = [&](int semitone) { return d.bass && *d.bass == semitone; };
    color(cr, kRuleGrey);
    cairo_set_line_width(cr, 0.5);
    for (int i = 0; i < 7 * d.octaves; ++i) {
        cairo_rectangle(cr, X + i * w, Y, w, h);
        cairo_stroke(cr);
    }
    // Each pair is a semitone and the white-key edge its black key is centered on. Semitone 6 sits
    // on edge 4, between white keys 3 and 4 counted from 0; edge 3 has no black key.
    static constexpr std::array<std::pair<int, int>, 5> kBlack{{{1, 1}, {3, 2}, {6, 4}, {8, 5}, {10, 6}}};
    static constexpr std::array<int, 7> kWhiteKeys{0, 2, 4, 5, 7, 9, 11};
    color(cr, kBlackKey);
    for (int i = 0; i < d.octaves; ++i) {
        for (auto [semitone, boundary] : kBlack) {
            (void)semitone;
            // Starts 0.3 of a key left of the edge and is 0.6 wide. For key width 10, edge 1 of
            // the second octave is at 80, so the key covers 77 to 83.
            cairo_rectangle(cr, X + (7 * i + boundary) * w - 0.3 * w, Y, 0.6 * w, 0.58 * h);
            cairo_fill(cr);
        }
    }
    const double u = 0.28 * w;
    for (int i = 0; i < d.octaves; ++i) {
        for (int j = 0; j < 7; ++j) {
            // Semitones run on through the octaves: the third white key of the second octave is 12
            // + 4 = 16.
            const int semitone = 12 * i + kWhiteKeys[j];
            if (marked(semitone))
                pianoDot(cr, kDark, ring(semitone), X + (7 * i + j) * w + w / 2, Y + h - 1.9 * u, u);
        }
        for (auto [black, boundary] : kBlack) {
            const int semitone = 12 * i + black;
            // White ink shows on the dark key, and the smaller radius gives a dot 0.476 of a white
            // key wide, inside the black key's 0.6.
            if (marked(semitone))
                pianoDot(cr, kWhite, ring(semitone), X + (7 * i + boundary) * w, Y + 0.58 * h - 1.6 * u, 0.85 * u);
        }
    }
}

// Uses the same grid as paintFret with four fixed strings, but its notes carry real fret numbers,
// so the first drawn fret is subtracted from them.
void paintBass(cairo_t* cr, const DiagramMark& mark, const BassSheetDiagram& d, const PrintText& text) {
    if (!mark.geometry) return;
    const FretGeometry& g = *mark.geometry;
    const double s = g.stringGap, f = g.fretGap;
    const int n = g.frets;
    // A box that starts at 0 still has fret 1 as its first space, because open notes are drawn
    // above the grid.
    const int a = d.box.startFret == 0 ? 1 : d.box.startFret;
    const double x0 = mark.x + g.gutter + g.pad;
    const double y0 = mark.y + g.top;
    const double r0 = 0.44 * std::min(s, f);
    color(cr, kDark);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_width(cr, 0.5);
    for (int i = 0; i < 4; ++i) strokeLine(cr, x0 + i * s, y0, x0 + i * s, y0 + n * f);
    for (int i = 0; i <= n; ++i) {
        cairo_set_line_width(cr, i == 0 && a == 1 ? 1.8 : 0.5);
        strokeLine(cr, x0, y0 + i * f, x0 + 3 * s, y0 + i * f);
    }
    if (g.gutter > 0) {
        color(cr, kMutedGrey);
        text.show(cr, std::to_string(a), SheetFont::regular, 0.75 * f, 0, mark.x, y0 + 0.5 * f + 0.35 * 0.75 * f);
    }
    for (const auto& note : d.box.notes) {
        const bool open = note.fret == 0;
        const double cx = x0 + note.string * s;
        // With first fret 3, a note at fret 5 lies 2.5 gaps down, in the middle of the third
        // space.
        const double cy = open ? y0 - 0.5 * g.top : y0 + (note.fret - a + 0.5) * f;
        const double radius = open ? 0.85 * r0 : r0;
        const bool ring = open || note.isBassNote;
        cairo_new_path(cr);
        if (ring) {
            // The white fill hides the string and fret lines behind the ring. Filling clears the
            // path, so the circle is built again for the outline, which is heavier for a bass note
            // than for a plain open one.
            color(cr, kWhite);
            circle(cr, cx, cy, radius);
            cairo_fill(cr);
            color(cr, kDark);
            cairo_set_line_width(cr, note.isBassNote ? 1.2 : 0.7);
            circle(cr, cx, cy, radius);
            cairo_stroke(cr);
        } else {
            color(cr, kDark);
            circle(cr, cx, cy, radius);
            cairo_fill(cr);
        }
        const double size = bassLabelSize(radius, note.label);
        const auto [inkLeft, inkWidth] = text.ink(note.label, SheetFont::bold, size);
        color(cr, ring ? kDark : kWhite);
        // Centers the visible ink, not the advance width: with an ink offset of 0.5 and width 6
        // the text starts 3.5 left of the center, so its ink spans 3 on either side.
        text.show(cr, note.label, SheetFont::bold, size, 0, cx - inkLeft - inkWidth / 2, cy + 0.35 * size);
    }
}

}  // namespace

double bassLabelSize(double radius, std::string_view label) {
    std::size_t chars = 0;  // code points
    // Skips UTF-8 continuation bytes, so "F♯" counts as 2 although it takes 4 bytes; in a note of
    // radius 4 it gets size 4.6. An empty label takes the smallest factor.
    for (unsigned char c : label)
        if ((c & 0xC0) != 0x80) ++chars;
    const double factor = chars == 1 ? 1.4 : chars == 2 ? 1.15 : chars == 3 ? 0.85 : 0.7;
    return radius * factor;
}

InkColor inkColor(SheetInk ink) {
    switch (ink) {
        case SheetInk::text: return kDark;
        case SheetInk::chord: return rgb(0, 0, 0);
        case SheetInk::muted: return kMutedGrey;
        case SheetInk::rule: return kRuleGrey;
    }
    // Reached only by a value outside the enumerators.
    return kDark;
}

void paintSheetMark(cairo_t* cr, const SheetMark& mark, const PrintText& text) {
    // The branch is chosen at compile time for each mark type. A type without a branch would
    // compile and draw nothing, so a new mark needs one here.
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, TextMark>) {
                if (m.text.empty()) return;
                color(cr, inkColor(m.ink));
                text.show(cr, m.text, m.font, m.size, m.letterSpacing, m.x, m.y);
            } else if constexpr (std::is_same_v<M, LineMark>) {
                color(cr, inkColor(m.ink));
                cairo_set_line_width(cr, m.width);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
                strokeLine(cr, m.x1, m.y1, m.x2, m.y2);
            } else if constexpr (std::is_same_v<M, PolylineMark>) {
                if (m.points.empty()) return;
                color(cr, inkColor(m.ink));
                cairo_set_line_width(cr, m.width);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                cairo_new_path(cr);
                cairo_move_to(cr, m.points.front().first, m.points.front().second);
                for (std::size_t i = 1; i < m.points.size(); ++i) cairo_line_to(cr, m.points[i].first, m.points[i].second);
                // Closing joins the last point to the first with a round join instead of leaving
                // two line ends.
                if (m.closed) cairo_close_path(cr);
                cairo_stroke(cr);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
                // Piano key outlines do not set a join themselves and would otherwise get rounded
                // corners.
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
            } else if constexpr (std::is_same_v<M, CurveMark>) {
                color(cr, inkColor(m.ink));
                cairo_set_line_width(cr, m.width);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_new_path(cr);
                cairo_move_to(cr, m.x1, m.y1);
                // Cairo has only cubic curves. A quadratic with one control point becomes the same
                // curve when each cubic control lies two thirds of the way from its end to that
                // point: ends 0 and 60 with control 30 give 20 and 40.
                cairo_curve_to(cr, m.x1 + 2.0 / 3 * (m.cx - m.x1), m.y1 + 2.0 / 3 * (m.cy - m.y1),
                               m.x2 + 2.0 / 3 * (m.cx - m.x2), m.y2 + 2.0 / 3 * (m.cy - m.y2), m.x2, m.y2);
                cairo_stroke(cr);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            } else if constexpr (std::is_same_v<M, DiagramMark>) {
                if (!m.diagram) return;
                // At most one pointer is non-null, since the variant holds one kind of diagram.
                if (const auto* fret = std::get_if<FretSheetDiagram>(m.diagram.get())) paintFret(cr, m, *fret, text);
                else if (const auto* piano = std::get_if<PianoSheetDiagram>(m.diagram.get())) paintPiano(cr, m, *piano);
                else if (const auto* bass = std::get_if<BassSheetDiagram>(m.diagram.get())) paintBass(cr, m, *bass, text);
            }
        },
        mark);
}

void paintSheetPage(cairo_t* cr, const SheetPage& page, const PrintText& text) {
    for (const auto& mark : page.marks) paintSheetMark(cr, mark, text);
}

}  // namespace bramet
