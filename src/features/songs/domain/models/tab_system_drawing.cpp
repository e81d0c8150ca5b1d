/*
 * Turns a tab system's drawing into text, stream output and a hash. The text is a header line
 * followed by the shapes in list order, each written by its own toString through std::visit. The
 * hash walks the same list but takes the numbers unrounded, so two drawings with the same text can
 * still hash differently.
 */
#include "features/songs/domain/models/tab_system_drawing.hpp"

#include <fmt/format.h>

#include <functional>

#include "core/utils/record_ops.hpp"

namespace bramet {

namespace {

// Two decimals keep the text form stable across platforms; "-0.00" would
// differ from "0.00" for the same drawing.
std::string num(double value) {
    std::string out = fmt::format("{:.2f}", value);
    // For example, -0.001 is formatted as "-0.00" and loses its sign here, while -0.01 keeps it.
    if (out == "-0.00") out = "0.00";
    return out;
}

}  // namespace

std::string_view toString(TabInk ink) {
    switch (ink) {
        case TabInk::string: return "TabInk.string";
        case TabInk::bar: return "TabInk.bar";
        case TabInk::note: return "TabInk.note";
        case TabInk::mark: return "TabInk.mark";
    }
    return "TabInk.?";
}

std::string_view toString(TabTextKind kind) {
    switch (kind) {
        case TabTextKind::note: return "TabTextKind.note";
        case TabTextKind::small: return "TabTextKind.small";
        case TabTextKind::italic: return "TabTextKind.italic";
    }
    return "TabTextKind.?";
}

std::string TabStaffMetrics::toString() const {
    return fmt::format("TabStaffMetrics(columnWidth: {}, fontSize: {})", num(columnWidth), num(fontSize));
}

std::string TabLineShape::toString() const {
    return fmt::format("TabLineShape(ink: {}, x1: {}, y1: {}, x2: {}, y2: {}, strokeWidth: {})", bramet::toString(ink),
                       num(x1), num(y1), num(x2), num(y2), num(strokeWidth));
}

std::string TabCurveShape::toString() const {
    return fmt::format("TabCurveShape(ink: {}, x1: {}, y1: {}, cx: {}, cy: {}, x2: {}, y2: {}, strokeWidth: {})",
                       bramet::toString(ink), num(x1), num(y1), num(cx), num(cy), num(x2), num(y2), num(strokeWidth));
}

// Points (0, 1.5) and (2, 3) read [(0.00, 1.50), (2.00, 3.00)]; no points read [].
std::string TabPolylineShape::toString() const {
    std::string pts = "[";
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) pts += ", ";
        pts += fmt::format("({}, {})", num(points[i].first), num(points[i].second));
    }
    pts += "]";
    return fmt::format("TabPolylineShape(ink: {}, points: {}, strokeWidth: {}, closed: {})", bramet::toString(ink), pts,
                       num(strokeWidth), closed);
}

std::string TabTextShape::toString() const {
    return fmt::format("TabTextShape(ink: {}, x: {}, y: {}, text: {}, kind: {}, size: {})", bramet::toString(ink),
                       num(x), num(y), text, bramet::toString(kind), num(size));
}

// Compiles only while every alternative of TabShape has an ink member; the overload below needs a
// toString() in each in the same way.
TabInk inkOf(const TabShape& shape) {
    return std::visit([](const auto& s) { return s.ink; }, shape);
}

std::string toString(const TabShape& shape) {
    return std::visit([](const auto& s) { return s.toString(); }, shape);
}

// Each shape's text is followed by a newline, the last one included, so a drawing without shapes
// is the header line alone.
std::string TabSystemDrawing::toString() const {
    std::string out = fmt::format("TabSystemDrawing(width: {}, height: {}, stringsCenter: {})\n", num(width),
                                  num(height), num(stringsCenter));
    for (const auto& shape : shapes) {
        out += bramet::toString(shape);
        out += '\n';
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const TabShape& value) { return out << toString(value); }
std::ostream& operator<<(std::ostream& out, const TabSystemDrawing& value) { return out << value.toString(); }

}  // namespace bramet

std::size_t std::hash<bramet::TabSystemDrawing>::operator()(const bramet::TabSystemDrawing& v) const noexcept {
    using namespace bramet;
    HashBuilder hash;
    hash.add(v.width).add(v.height).add(v.stringsCenter).add(v.shapes.size());
    for (const auto& shape : v.shapes) {
        // The variant index keeps shapes of different types apart even when their values agree.
        // The ink is common to all of them, so it is added once here.
        hash.add(shape.index()).add(inkOf(shape));
        std::visit(
            [&](const auto& s) {
                using S = std::decay_t<decltype(s)>;
                // The branch is chosen at compile time because each names members the other types
                // may lack. The final else takes every type not listed before it, so a new shape
                // needs its own branch above it.
                if constexpr (std::is_same_v<S, TabLineShape>) {
                    hash.add(s.x1).add(s.y1).add(s.x2).add(s.y2).add(s.strokeWidth);
                } else if constexpr (std::is_same_v<S, TabCurveShape>) {
                    hash.add(s.x1).add(s.y1).add(s.cx).add(s.cy).add(s.x2).add(s.y2).add(s.strokeWidth);
                } else if constexpr (std::is_same_v<S, TabPolylineShape>) {
                    // The number of points varies, so it goes in first; otherwise the stroke width
                    // after them could pass for another coordinate.
                    hash.add(s.points.size());
                    for (const auto& [x, y] : s.points) hash.add(x).add(y);
                    hash.add(s.strokeWidth).add(s.closed);
                } else {
                    hash.add(s.x).add(s.y).add(s.size).add(s.text).add(s.kind);
                }
            },
            shape);
    }
    return hash.value();
}
