#pragma once

// The device-independent drawing of one tablature system: a size and an
// ordered list of shapes, each tagged with an ink. The viewer maps inks to
// theme colours, printing to its print inks. Immutable values, any thread.
// Coordinates: x to the right, y downwards, from the drawing's top left.

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace bramet {

enum class TabInk { string, bar, note, mark };
// note: fret numbers; small: labels, technique letters, bend sizes, counts;
// italic: text marks.
enum class TabTextKind { note, small, italic };

std::string_view toString(TabInk ink);
std::string_view toString(TabTextKind kind);

// Sizes of one system. Every row is proportional to the font size.
struct TabStaffMetrics {
    double columnWidth = 0;  // one tab character, already stretched
    double fontSize = 0;

    double stringGap() const { return 1.3 * fontSize; }
    double countRow() const { return 1.4 * fontSize; }
    double bendRow() const { return 1.7 * fontSize; }
    double letterRow() const { return 1.1 * fontSize; }

    bool operator==(const TabStaffMetrics&) const = default;
    std::string toString() const;
};

struct TabLineShape {
    TabInk ink = TabInk::string;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double strokeWidth = 0;

    bool operator==(const TabLineShape&) const = default;
    std::string toString() const;
};

// A quadratic curve from (x1, y1) over the control point (cx, cy) to (x2, y2).
struct TabCurveShape {
    TabInk ink = TabInk::mark;
    double x1 = 0, y1 = 0, cx = 0, cy = 0, x2 = 0, y2 = 0;
    double strokeWidth = 0;

    bool operator==(const TabCurveShape&) const = default;
    std::string toString() const;
};

struct TabPolylineShape {
    TabInk ink = TabInk::mark;
    std::vector<std::pair<double, double>> points;  // at least two
    double strokeWidth = 0;
    bool closed = false;  // joins the last point to the first

    bool operator==(const TabPolylineShape&) const = default;
    std::string toString() const;
};

// A text centred on (x, y): painters centre its measured box there.
struct TabTextShape {
    TabInk ink = TabInk::note;
    double x = 0, y = 0;
    std::string text;
    TabTextKind kind = TabTextKind::note;
    double size = 0;

    bool operator==(const TabTextShape&) const = default;
    std::string toString() const;
};

using TabShape = std::variant<TabLineShape, TabCurveShape, TabPolylineShape, TabTextShape>;

TabInk inkOf(const TabShape& shape);
std::string toString(const TabShape& shape);

struct TabSystemDrawing {
    double width = 0;
    double height = 0;
    // The vertical middle of the string lines (a repeat note beside the
    // system is centred on it).
    double stringsCenter = 0;
    std::vector<TabShape> shapes;  // in painting order

    bool operator==(const TabSystemDrawing&) const = default;
    // One line for the size, then one line per shape; numbers with two decimals.
    std::string toString() const;
};

std::ostream& operator<<(std::ostream& out, const TabShape& value);
std::ostream& operator<<(std::ostream& out, const TabSystemDrawing& value);

}  // namespace bramet

template <>
struct std::hash<bramet::TabSystemDrawing> {
    std::size_t operator()(const bramet::TabSystemDrawing& v) const noexcept;
};
