/*
 * Names inks and fonts as text, and moves laid-out marks by an offset in points. The free
 * `shifted` passes a mark of any kind to that kind's own `shifted`, which changes a copy, while
 * `shiftInPlace` adds the same offsets to the mark it is given. Both paths must move the same
 * coordinates, or a mark would land differently depending on the call used. Sizes, widths and inks
 * stay as they are.
 */
#include "features/print/domain/models/sheet_marks.hpp"

namespace bramet {

std::string toString(SheetInk ink) {
    switch (ink) {
        case SheetInk::text: return "SheetInk.text";
        case SheetInk::chord: return "SheetInk.chord";
        case SheetInk::muted: return "SheetInk.muted";
        case SheetInk::rule: return "SheetInk.rule";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "SheetInk.text";
}

std::string toString(SheetFont font) {
    switch (font) {
        case SheetFont::regular: return "SheetFont.regular";
        case SheetFont::bold: return "SheetFont.bold";
        case SheetFont::italic: return "SheetFont.italic";
        case SheetFont::mono: return "SheetFont.mono";
    }
    return "SheetFont.regular";
}

TextMark TextMark::shifted(double dx, double dy) const {
    TextMark m = *this;
    m.x += dx;
    m.y += dy;
    return m;
}

LineMark LineMark::shifted(double dx, double dy) const {
    LineMark m = *this;
    m.x1 += dx;
    m.x2 += dx;
    m.y1 += dy;
    m.y2 += dy;
    return m;
}

PolylineMark PolylineMark::shifted(double dx, double dy) const {
    PolylineMark m = *this;
    for (auto& [x, y] : m.points) {
        x += dx;
        y += dy;
    }
    return m;
}

// The control point moves with both ends, otherwise the curve would change shape.
CurveMark CurveMark::shifted(double dx, double dy) const {
    CurveMark m = *this;
    m.x1 += dx;
    m.cx += dx;
    m.x2 += dx;
    m.y1 += dy;
    m.cy += dy;
    m.y2 += dy;
    return m;
}

DiagramMark DiagramMark::shifted(double dx, double dy) const {
    DiagramMark m = *this;
    m.x += dx;
    m.y += dy;
    return m;
}

bool DiagramMark::operator==(const DiagramMark& o) const {
    // The same pointer, or two nulls, match at once; otherwise both must be set before the
    // diagrams themselves are compared. One null and one set are unequal.
    const bool sameDiagram = diagram == o.diagram || (diagram && o.diagram && *diagram == *o.diagram);
    return x == o.x && y == o.y && width == o.width && height == o.height && sameDiagram && geometry == o.geometry &&
           keyWidth == o.keyWidth;
}

SheetMark shifted(const SheetMark& mark, double dx, double dy) {
    return std::visit([&](const auto& m) -> SheetMark { return m.shifted(dx, dy); }, mark);
}

void shiftInPlace(SheetMark& mark, double dx, double dy) {
    std::visit(
        [&](auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, TextMark> || std::is_same_v<M, DiagramMark>) {
                m.x += dx;
                m.y += dy;
            } else if constexpr (std::is_same_v<M, LineMark>) {
                m.x1 += dx;
                m.x2 += dx;
                m.y1 += dy;
                m.y2 += dy;
            } else if constexpr (std::is_same_v<M, CurveMark>) {
                m.x1 += dx;
                m.cx += dx;
                m.x2 += dx;
                m.y1 += dy;
                m.cy += dy;
                m.y2 += dy;
            } else {
                // The remaining kind is the polyline. A new kind added to the variant falls in
                // here too and compiles only if it has such `points`.
                for (auto& [x, y] : m.points) {
                    x += dx;
                    y += dy;
                }
            }
        },
        mark);
}

}  // namespace bramet
