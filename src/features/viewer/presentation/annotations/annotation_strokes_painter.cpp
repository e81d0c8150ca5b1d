/*
 * Turns strokes into cairo calls. Stored strokes are first multiplied up to paint units, then
 * checked for a start that lies off the page, then drawn one by one. The live stroke comes last,
 * so it lies on top, and it is not scaled because its points are already in paint units. Each
 * stroke is drawn between a save and a restore, so its clip and line settings do not reach the
 * next one.
 */
#include "features/viewer/presentation/annotations/annotation_strokes_painter.hpp"

#include <cmath>
#include <numbers>

namespace bramet {

namespace {

// The alpha byte is the highest: 0x80FF0000 gives red 1.0 at alpha 128/255, about 0.5.
void setStrokeArgb(cairo_t* cr, std::uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          ((argb >> 24) & 0xFF) / 255.0);
}

// Stored ink is untrusted: a point with a number that is not finite is left out.
std::vector<double> scaled(const std::vector<float>& points, double sx, double sy) {
    std::vector<double> out;
    out.reserve(points.size());
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        const double x = points[i] * sx, y = points[i + 1] * sy;
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        out.push_back(x);
        out.push_back(y);
    }
    return out;
}

}  // namespace

void paintAnnotationStroke(cairo_t* cr, const std::vector<double>& points, std::uint32_t argb, double lineWidth,
                           bool joint) {
    if (points.size() < 2 || !std::isfinite(lineWidth) || lineWidth <= 0) return;
    cairo_save(cr);
    setStrokeArgb(cr, argb);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    // A path of one point strokes to nothing, so a single point is filled as a circle as wide as
    // the line.
    if (points.size() < 4) {
        cairo_arc(cr, points[0], points[1], lineWidth / 2, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        cairo_restore(cr);
        return;
    }
    if (joint) {
        // Everything but a circle of the line's width round the first point.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(cr, -100000, -100000, 200000, 200000);
        // Without a new sub-path cairo would join the rectangle to the arc with a line and spoil
        // the clip.
        cairo_new_sub_path(cr);
        cairo_arc(cr, points[0], points[1], lineWidth / 2, 0, 2 * std::numbers::pi);
        cairo_clip(cr);
    }
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, points[0], points[1]);
    for (std::size_t i = 2; i + 1 < points.size(); i += 2) cairo_line_to(cr, points[i], points[i + 1]);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void AnnotationStrokesPainter::paint(cairo_t* cr, double width, double height) const {
    const double sx = scale.value_or(width), sy = scale.value_or(height);
    const double left = -0.5, top = -0.5, right = width + 0.5, bottom = height + 0.5;
    for (const auto& stroke : strokes) {
        const auto points = scaled(stroke->points, sx, sy);
        // Half a unit of tolerance: on a page 600 wide a start at x 600 still counts as inside,
        // one at 601 is a joint.
        const bool joint = points.size() >= 4 &&
                           !(left <= points[0] && points[0] < right && top <= points[1] && points[1] < bottom);
        paintAnnotationStroke(cr, points, stroke->color, stroke->width * sx, joint);
    }
    if (live) paintAnnotationStroke(cr, live->points, live->color, live->width, false);
}

bool AnnotationStrokesPainter::shouldRepaint(const AnnotationStrokesPainter& old) const {
    // No live stroke gives an empty optional, so one that starts or ends counts as a change too.
    const auto liveColor = [](const AnnotationStrokesPainter& p) {
        return p.live ? std::optional<std::uint32_t>(p.live->color) : std::nullopt;
    };
    const auto liveWidth = [](const AnnotationStrokesPainter& p) {
        return p.live ? std::optional<double>(p.live->width) : std::nullopt;
    };
    return repaintKey != old.repaintKey || scale != old.scale || strokes.size() != old.strokes.size() ||
           liveColor(*this) != liveColor(old) || liveWidth(*this) != liveWidth(old);
}

}  // namespace bramet
