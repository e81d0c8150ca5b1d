/*
 * Converts diagram descriptions into flat lists of rectangles, lines, circles and texts, with no
 * drawing surface involved. Order in the list matters: later items are meant to lie over earlier
 * ones, so grids and keys come first, then bars and dots, then the text on them. Sizes are
 * fractions of the string spacing, fret spacing or key width, so a drawing scales with those
 * lengths. The three painters share no state beyond constant tables and two small helpers.
 */
#include "features/viewer/presentation/diagrams/diagram_painters.hpp"

#include <algorithm>
#include <map>

namespace bramet {

namespace {

// Multiplies the opacity the ink already has: 0.5 faded by 0.42 becomes 0.21. The ink is a copy,
// so the caller's colour is unchanged.
Ink faded(Ink ink, double opacity) {
    ink.opacity *= opacity;
    return ink;
}

// A text whose capital height is centred on y.
TextPrim capText(double x, double y, std::string text, double size, int weight, Ink ink, TextAnchor anchor) {
    TextPrim t{x, y, std::move(text), SheetTextStyle{.size = size, .weight = weight, .lineHeight = 1.0}, ink, anchor, true};
    return t;
}

}  // namespace

// The voicing's frets count rows of this diagram, not frets of the neck: row 1 is neck fret capo +
// baseFret. The description must therefore have at least as many rows as the highest fret in the
// voicing.
std::vector<Primitive> paintFretboard(const FretboardDiagram& d) {
    std::vector<Primitive> out;
    // u is 1 at the unscaled string spacing of 13 and keeps line widths in proportion to it.
    const double s = d.stringSpacing, f = d.fretSpacing, u = s / 13;
    const double left = d.leftInset, top = d.topInset;
    const double right = left + (d.stringCount - 1) * s;
    const double bottom = top + d.rows * f;
    const auto& v = d.voicing;
    // Rows count from 1: with top 20 and fret spacing 18, row 1 is centred at 29 and row 2 at 47.
    auto rowMiddle = [&](int r) { return top + (r - 1) * f + f / 2; };
    // A voicing with fewer entries than strings reads as 0 here instead of running past the end;
    // the open-string loop below has its own length test.
    auto fretOf = [&](int i) { return i < static_cast<int>(v.frets.size()) ? v.frets[static_cast<std::size_t>(i)] : 0; };
    auto fingerOf = [&](int i) {
        return i < static_cast<int>(v.fingers.size()) ? v.fingers[static_cast<std::size_t>(i)] : 0;
    };
    // Nut and capo bar exclude each other, and above base fret 1 neither is drawn; a fret number
    // then tells where the grid starts.
    bool drawNut = v.baseFret == 1 && d.capo == 0;
    bool drawCapo = v.baseFret == 1 && d.capo >= 1;

    // Grid.
    Ink grid = faded(d.grid, 0.42);
    double outerRadius = 0.22 * s;
    // The upper corners are square under the nut so that no rounded gap shows beside it.
    out.push_back(RectPrim{.rect = {left, top, right - left, bottom - top},
                           .corners = {drawNut ? 0 : outerRadius, drawNut ? 0 : outerRadius, outerRadius, outerRadius},
                           .stroke = grid,
                           .strokeWidth = 0.9 * u});
    for (int i = 1; i < d.stringCount - 1; ++i) {
        out.push_back(LinePrim{left + i * s, top, left + i * s, bottom, 0.9 * u, grid, true});
    }
    for (int r = 1; r < d.rows; ++r) out.push_back(LinePrim{left, top + r * f, right, top + r * f, 0.9 * u, grid, true});

    if (drawNut) {
        out.push_back(RectPrim{.rect = {left - 0.45 * u, top - 3.6 * u, right - left + 0.9 * u, 5.4 * u},
                               .corners = {outerRadius, outerRadius, 0, 0},
                               .fill = d.nut});
    }
    if (drawCapo) {
        // Centred on the top line, 0.2 of a fret to either side, and 0.3 of a string gap beyond
        // the outer strings.
        out.push_back(RectPrim{.rect = {left - 0.3 * s, top - 0.2 * f, right - left + 0.6 * s, 0.4 * f},
                               .corners = Corners::all(0.2 * f),
                               .fill = d.capoInk});
        out.push_back(capText(right + 0.42 * s, top, "C" + std::to_string(d.capo), 0.75 * s, 700, d.capoInk,
                              TextAnchor::leftCenter));
    }

    // Barres: the strings on a barre's row, when at least two.
    std::map<int, std::vector<int>> barreStrings;
    // Strings are collected in rising order, so front() and back() are the ends of the bar. Frets
    // {1, 3, 3, 2, 1, 1} with a barre at 1 collect strings 0, 4 and 5.
    for (int b : v.barres) {
        for (int i = 0; i < d.stringCount; ++i) {
            if (fretOf(i) == b) barreStrings[b].push_back(i);
        }
    }
    for (const auto& [b, strings] : barreStrings) {
        if (strings.size() < 2) continue;
        // The bar runs from the first to the last string on its fret, also across strings held
        // higher up. For strings 0 to 5 with left 7 and spacing 13 it goes from 2.58 to 76.42.
        double x1 = left + strings.front() * s - 0.34 * s, x2 = left + strings.back() * s + 0.34 * s;
        out.push_back(RectPrim{.rect = {x1, rowMiddle(b) - 0.34 * s, x2 - x1, 0.68 * s},
                               .corners = Corners::all(0.34 * s),
                               .fill = d.dot});
    }
    auto isBarre = [&](int fret) { return std::find(v.barres.begin(), v.barres.end(), fret) != v.barres.end(); };
    for (int i = 0; i < d.stringCount; ++i) {
        int fret = fretOf(i);
        // Muted strings are negative and open ones 0; their marks are drawn above the grid, not in
        // a row.
        if (fret <= 0 || isBarre(fret)) continue;
        double x = left + i * s, y = rowMiddle(fret);
        // A radius just under half the string gap keeps neighbours on one fret apart: at spacing
        // 13 a dot is 12.48 wide.
        out.push_back(CirclePrim{x, y, 0.48 * s, d.dot});
        if (fingerOf(i) != 0) {
            out.push_back(capText(x, y, std::to_string(fingerOf(i)), 0.912 * s, 700, d.dotText, TextAnchor::center));
        }
    }
    for (const auto& [b, strings] : barreStrings) {
        if (strings.size() < 2) continue;
        for (int i : strings) {
            // One number serves the whole bar: the first string with a finger supplies it, and it
            // is centred between the ends. Strings 0 and 5 put it at 2.5 gaps from the left.
            if (fingerOf(i) > 0) {
                double x = left + (strings.front() + strings.back()) * s / 2;
                out.push_back(
                    capText(x, rowMiddle(b), std::to_string(fingerOf(i)), 0.912 * s, 700, d.dotText, TextAnchor::center));
                break;
            }
        }
    }

    // Open and muted strings above the head.
    double markY = top - 0.62 * f, m = 0.24 * s;
    for (int i = 0; i < d.stringCount; ++i) {
        // fretOf would report 0 for a string the voicing does not cover and draw it as open, so
        // such strings get no mark.
        if (i >= static_cast<int>(v.frets.size())) continue;
        double x = left + i * s;
        if (fretOf(i) < 0) {
            out.push_back(LinePrim{x - m, markY - m, x + m, markY + m, 1.15 * u, d.mark, true});
            out.push_back(LinePrim{x - m, markY + m, x + m, markY - m, 1.15 * u, d.mark, true});
        } else if (fretOf(i) == 0) {
            out.push_back(CirclePrim{x, markY, m, std::nullopt, d.mark, 1.15 * u});
        }
    }

    // Fret numbers.
    double labelX = left - (0.48 * s + 0.34 * s);
    bool strongFirst = !drawNut && !drawCapo;
    if (strongFirst) {
        // Row 1 as a fret of the real neck: capo 2 with base fret 3 prints 5.
        out.push_back(capText(labelX, rowMiddle(1), std::to_string(d.capo + v.baseFret), 0.75 * s, 700, d.label,
                              TextAnchor::rightCenter));
    }
    if (d.rows > 4) {
        // Longer grids get faint numbers at the usual inlay frets. Row 1 is skipped when it
        // already has its strong number. With no capo, base fret 1 and five rows, n runs from 1 to
        // 5 and prints 3 and 5.
        for (int r = strongFirst ? 1 : 0; r < d.rows; ++r) {
            int n = d.capo + v.baseFret + r;
            // Folds the neck into octaves of 1 to 12, so fret 15 gives 3 and is marked like fret
            // 3. Frets 12 and 24 are tested on n itself.
            int inOctave = ((n - 1) % 12) + 1;
            bool marked = inOctave == 3 || inOctave == 5 || inOctave == 7 || inOctave == 9 || n == 12 || n == 24;
            if (!marked) continue;
            out.push_back(capText(labelX, rowMiddle(r + 1), std::to_string(n), 0.75 * s, 500, faded(d.label, 0.6),
                                  TextAnchor::rightCenter));
        }
    }
    return out;
}

std::vector<Primitive> paintPiano(const PianoDiagram& d) {
    std::vector<Primitive> out;
    const double w = d.keyWidth, h = d.keyHeight, m = 0.3 * w;
    int whiteKeys = 7 * d.octaves;
    for (int k = 0; k < whiteKeys; ++k) {
        // Just the keyboard's two outer top corners are rounded; the lower corners are rounded on
        // every white key.
        Corners c{k == 0 ? 0.22 * w : 0, k == whiteKeys - 1 ? 0.22 * w : 0, 0.22 * w, 0.22 * w};
        out.push_back(RectPrim{.rect = {k * w, 0, w, h}, .corners = c, .fill = d.whiteKey, .stroke = d.outline,
                               .strokeWidth = 1.0});
    }
    // Each pair is a semitone within the octave and the white-key boundary the black key is
    // centred on: semitone 6 sits on boundary 4, which in the second octave is at 11 key widths.
    static const std::pair<int, int> blackKeys[] = {{1, 1}, {3, 2}, {6, 4}, {8, 5}, {10, 6}};
    for (int o = 0; o < d.octaves; ++o) {
        for (auto [semi, boundary] : blackKeys) {
            double cx = (7 * o + boundary) * w;
            out.push_back(RectPrim{.rect = {cx - 0.3 * w, 0, 0.6 * w, 0.56 * h},
                                   .corners = {0, 0, 0.168 * w, 0.168 * w},
                                   .fill = d.blackKey});
        }
    }
    auto isMarked = [&](int semi) {
        return std::find(d.marked.begin(), d.marked.end(), semi) != d.marked.end();
    };
    static const int whiteSemis[] = {0, 2, 4, 5, 7, 9, 11};
    for (int o = 0; o < d.octaves; ++o) {
        for (int k = 0; k < 7; ++k) {
            int semi = 12 * o + whiteSemis[k];
            // An empty bass equals no semitone. A bass is drawn even when it is missing from
            // `marked`, and its colour wins when it is in both.
            bool bass = d.bass == semi;
            if (!bass && !isMarked(semi)) continue;
            out.push_back(CirclePrim{(7 * o + k) * w + w / 2, h - 1.9 * m, m, bass ? d.bassMark : d.whiteMark});
        }
        for (auto [key, boundary] : blackKeys) {
            int semi = 12 * o + key;
            bool bass = d.bass == semi;
            if (!bass && !isMarked(semi)) continue;
            double cx = (7 * o + boundary) * w, cy = 0.56 * h - 1.6 * m;
            if (bass) {
                // Two discs: the larger in the black-key mark colour leaves a ring around the bass
                // colour, which sets it off from the dark key.
                out.push_back(CirclePrim{cx, cy, 0.95 * m, d.blackMark});
                out.push_back(CirclePrim{cx, cy, 0.72 * m, d.bassMark});
            } else {
                out.push_back(CirclePrim{cx, cy, 0.85 * m, d.blackMark});
            }
        }
    }
    return out;
}

// The grid is fixed at four strings and five frets, so a fretted note has to lie between firstFret
// and firstFret + 4 to fall on it.
std::vector<Primitive> paintBass(const BassDiagram& d) {
    std::vector<Primitive> out;
    const double s = d.stringSpacing, f = d.fretSpacing, u = s / 17;
    const double left = d.leftInset, top = d.topInset, right = left + 3 * s, bottom = top + 5 * f;
    Ink grid = faded(d.grid, 0.42);
    double r = 2.86 * u;
    bool atNut = d.firstFret == 1;
    out.push_back(RectPrim{.rect = {left, top, right - left, bottom - top},
                           .corners = {atNut ? 0 : r, atNut ? 0 : r, r, r},
                           .stroke = grid,
                           .strokeWidth = 0.9 * u});
    for (int i = 1; i <= 2; ++i) out.push_back(LinePrim{left + i * s, top, left + i * s, bottom, 0.9 * u, grid, true});
    for (int k = 1; k <= 4; ++k) out.push_back(LinePrim{left, top + k * f, right, top + k * f, 0.9 * u, grid, true});
    if (atNut) {
        out.push_back(RectPrim{.rect = {left, top - 3.6 * u, right - left, 5.4 * u}, .corners = {r, r, 0, 0},
                               .fill = d.nut});
    } else {
        out.push_back(capText(left - 0.48 * s - 4.42 * u, top + f / 2, std::to_string(d.firstFret), 9.75 * u, 700,
                              d.grid, TextAnchor::rightCenter));
    }
    for (const auto& n : d.notes) {
        double x = left + n.string * s;
        Ink ink = n.root ? d.root : d.note;
        std::size_t chars = 0;
        // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx). A flat
        // sign followed by 7 takes four bytes but counts as 2, giving factor 1.2 and, at spacing
        // 17, a text size of 9.384.
        for (std::size_t i = 0; i < n.label.size(); ++i) chars += (static_cast<unsigned char>(n.label[i]) & 0xC0) != 0x80;
        double factor = chars <= 1 ? 1.45 : chars == 2 ? 1.2 : chars == 3 ? 0.9 : 0.72;
        double size = 0.46 * s * factor;
        // An open note is a ring above the nut; having no fill, its text takes the ring's colour
        // and is a little smaller to fit inside.
        if (n.fret == 0) {
            double y = top - 0.62 * f;
            out.push_back(CirclePrim{x, y, 0.414 * s, std::nullopt, ink, 1.4 * u});
            out.push_back(capText(x, y, n.label, size * 0.85, 700, ink, TextAnchor::center));
        } else {
            // The row is relative to the first fret shown: fret 7 with firstFret 5 is two rows
            // down, at 20 + 36 + 9 = 65 for top 20 and spacing 18.
            double y = top + (n.fret - d.firstFret) * f + f / 2;
            out.push_back(CirclePrim{x, y, 0.46 * s, ink});
            out.push_back(capText(x, y, n.label, size, 700, n.root ? d.rootText : d.noteText, TextAnchor::center));
        }
    }
    return out;
}

}  // namespace bramet
