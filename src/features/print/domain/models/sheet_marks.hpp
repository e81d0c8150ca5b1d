#pragma once

// Laid-out pages of device-independent marks: positioned texts, lines,
// curves, polylines and chord diagrams, which the PDF writer paints exactly
// as given. Points (1/72 inch), origin at the top-left, y downwards; a text
// mark's y is its baseline. Immutable values; any thread.

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "features/print/domain/models/print_options.hpp"
#include "features/print/domain/models/song_sheet.hpp"

namespace bramet {

enum class SheetInk { text, chord, muted, rule };
enum class SheetFont { regular, bold, italic, mono };
std::string toString(SheetInk ink);  // "SheetInk.text"
std::string toString(SheetFont font);  // "SheetFont.regular"

struct TextMark {
    double x = 0, y = 0;
    std::string text;
    SheetFont font = SheetFont::regular;
    double size = 0;
    SheetInk ink = SheetInk::text;
    double letterSpacing = 0;
    TextMark shifted(double dx, double dy) const;
    bool operator==(const TextMark&) const = default;
};

struct LineMark {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double width = 0;
    SheetInk ink = SheetInk::rule;
    LineMark shifted(double dx, double dy) const;
    bool operator==(const LineMark&) const = default;
};

struct PolylineMark {
    std::vector<std::pair<double, double>> points;
    double width = 0;
    bool closed = false;
    SheetInk ink = SheetInk::rule;
    PolylineMark shifted(double dx, double dy) const;
    bool operator==(const PolylineMark&) const = default;
};

// A quadratic Bézier from (x1, y1) through the control (cx, cy) to (x2, y2).
struct CurveMark {
    double x1 = 0, y1 = 0, cx = 0, cy = 0, x2 = 0, y2 = 0;
    double width = 0;
    SheetInk ink = SheetInk::rule;
    CurveMark shifted(double dx, double dy) const;
    bool operator==(const CurveMark&) const = default;
};

struct FretGeometry {
    double stringGap = 0;
    double fretGap = 0;
    int frets = 4;
    double top = 0;     // band above the nut for open and muted marks
    double gutter = 0;  // band for the base-fret number; 0 when none is shown
    double pad = 0;
    bool operator==(const FretGeometry&) const = default;
};

struct DiagramMark {
    double x = 0, y = 0;  // top-left of the box
    double width = 0, height = 0;
    // Shared, not copied: a layout's marks are moved many times during a fit search.
    std::shared_ptr<const SheetDiagram> diagram;
    std::optional<FretGeometry> geometry;  // none for piano
    double keyWidth = 0;
    DiagramMark shifted(double dx, double dy) const;
    // Compares the diagrams drawn, not their addresses.
    bool operator==(const DiagramMark& other) const;
};

using SheetMark = std::variant<TextMark, LineMark, PolylineMark, CurveMark, DiagramMark>;
SheetMark shifted(const SheetMark& mark, double dx, double dy);
// The same move on the mark itself (the layout moves strips into place without copying them).
void shiftInPlace(SheetMark& mark, double dx, double dy);

struct SheetPage {
    std::vector<SheetMark> marks;  // in paint order
    bool operator==(const SheetPage&) const = default;
};

struct SheetLayout {
    std::vector<SheetPage> pages;  // at least one
    double fontSize = 11;
    int columns = 1;
    PaperSize paper = PaperSize::a4;
    bool operator==(const SheetLayout&) const = default;
};

}  // namespace bramet
