/*
 * Works on strokes held as flat lists of x, y pairs: it cuts them where they enter another zone,
 * joins pieces stored per text line, and measures how near a point lies. The cut repeats the last
 * point of one piece at the start of the next, and the join recognises neighbouring pieces by such
 * a shared point. All three read the points in steps of two, so a lone trailing value is ignored.
 * Nothing is kept between calls.
 */
#include "features/annotations/domain/stroke_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace bramet {

namespace {

// Left and top belong to the rectangle, right and bottom do not. With zones 0 to 10 and 10 to 20,
// x = 10 is in the second only, and an empty rectangle holds nothing.
bool inside(const ZoneRect& r, double x, double y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }

std::optional<std::size_t> zoneHolding(const std::vector<Zone>& zones, double x, double y) {
    for (std::size_t i = 0; i < zones.size(); ++i) {
        if (inside(zones[i].rect, x, y)) return i;
    }
    return std::nullopt;
}

// Compares squared distances to the closest point of each rectangle; on a tie the earlier zone
// stays. An empty list gives 0, which is no valid index, so callers must rule that out first.
std::size_t nearestZone(const std::vector<Zone>& zones, double x, double y) {
    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const auto& r = zones[i].rect;
        // std::clamp is undefined when its upper bound is below the lower one; std::max collapses
        // an inverted rectangle to its left or top edge instead.
        const double dx = x - std::clamp(x, r.left, std::max(r.left, r.right));
        const double dy = y - std::clamp(y, r.top, std::max(r.top, r.bottom));
        const double d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

}  // namespace

std::vector<ZonePiece> splitStrokeByZone(const std::vector<Zone>& zones, const std::vector<double>& points) {
    std::vector<ZonePiece> out;
    if (points.size() < 2 || zones.empty()) return out;
    // An index into `zones`, not the zone's own key. A stroke that starts outside every zone
    // begins in the nearest one.
    std::size_t key = zoneHolding(zones, points[0], points[1]).value_or(nearestZone(zones, points[0], points[1]));
    ZonePiece current{zones[key].key, {points[0], points[1]}};
    for (std::size_t i = 2; i + 1 < points.size(); i += 2) {
        const double x = points[i], y = points[i + 1];
        const auto holder = zoneHolding(zones, x, y);
        // A point outside every zone stays with the current piece. Keys are compared, not indexes,
        // so rectangles that share a key do not cut the stroke.
        if (holder && zones[*holder].key != zones[key].key) {
            // Only a starting point alone in its zone can be this short, as later pieces open with
            // two points. With zones 0 to 10 and 10 to 30, the points (1,1), (20,1) give one
            // piece, in the second zone, holding both.
            if (current.points.size() >= 4) out.push_back(std::move(current));
            current = ZonePiece{zones[*holder].key, {points[i - 2], points[i - 1]}};
            key = *holder;
        }
        current.points.push_back(x);
        current.points.push_back(y);
    }
    // The last piece is kept at any length, so a single tap still yields a piece of one point.
    out.push_back(std::move(current));
    return out;
}

// Walks the list once with at most one open run, so only strokes that follow each other can join.
// Each piece has its y relative to its own line; the run gathers them all in the space of its
// first line.
StrokeList joinTextLinePieces(const StrokeList& strokes) {
    StrokeList out;
    out.reserve(strokes.size());
    struct Run {
        StrokePtr head;
        std::vector<float> points;
        StrokePtr last;
        int lastLine = 0;
        double offset = 0;
    };
    std::optional<Run> run;
    const auto close = [&] {
        if (!run) return;
        // No points were added, so the original object goes out instead of a rebuilt copy.
        if (run->points.size() == run->head->points.size()) {
            out.push_back(run->head);
        } else {
            out.push_back(makeStroke(run->head->tool, run->head->color, run->head->width, run->head->anchor,
                                     std::move(run->points)));
        }
        run.reset();
    };
    // An anchor that also carries a character does not count; such a stroke ends the run like one
    // with any other anchor.
    const auto lineOnly = [](const AnnotationStroke& s) -> const TextLineAnchor* {
        const auto* line = std::get_if<TextLineAnchor>(&s.anchor);
        return line && !line->character ? line : nullptr;
    };
    for (const auto& stroke : strokes) {
        const TextLineAnchor* line = lineOnly(*stroke);
        if (!line) {
            close();
            out.push_back(stroke);
            continue;
        }
        bool joins = false;
        double dy = 0;
        if (run && line->line != run->lastLine && stroke->tool == run->last->tool &&
            stroke->color == run->last->color && stroke->width == run->last->width && stroke->points.size() >= 2 &&
            run->last->points.size() >= 2) {
            // The joint is compared in the last piece's own coordinates, not in the run's shifted
            // ones, because `offset` already holds the earlier shifts.
            const auto& lp = run->last->points;
            const double dx = static_cast<double>(lp[lp.size() - 2]) - stroke->points[0];
            dy = static_cast<double>(lp[lp.size() - 1]) - stroke->points[1];
            joins = std::abs(dx) < 0.0001 && dy != 0 && ((line->line > run->lastLine) == (dy > 0));
        }
        if (joins) {
            run->offset += dy;
            // Starts at the second point, since the first repeats the run's end. With an offset of
            // 1, a y of 0.9 is stored as 1.9.
            for (std::size_t i = 2; i + 1 < stroke->points.size(); i += 2) {
                run->points.push_back(stroke->points[i]);
                run->points.push_back(static_cast<float>(stroke->points[i + 1] + run->offset));
            }
            run->last = stroke;
            run->lastLine = line->line;
        } else {
            close();
            run = Run{stroke, stroke->points, stroke, line->line, 0};
        }
    }
    close();
    return out;
}

// Measures to the closest point of each segment and compares squares, which saves the root. Width
// and radius are in x units and are not scaled by yScale.
bool strokeHit(const AnnotationStroke& stroke, double x, double y, double radius, double yScale) {
    const auto& p = stroke.points;
    const std::size_t n = p.size() / 2;
    if (n == 0) return false;
    const double reach = radius + stroke.width / 2;
    const double limit = reach * reach;
    const double qy = y * yScale;
    // A dot has no segment, so the loop below would never hit it.
    if (n == 1) {
        const double dx = p[0] - x, dy = p[1] * yScale - qy;
        return dx * dx + dy * dy <= limit;
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double ax = p[2 * i], ay = p[2 * i + 1] * yScale;
        const double bx = p[2 * i + 2], by = p[2 * i + 3] * yScale;
        const double ex = bx - ax, ey = by - ay;
        const double len = ex * ex + ey * ey;
        // t is the foot of the perpendicular along the segment; a segment of length 0 uses its
        // start. For (0,0) to (4,0) and the point (5,1), t = 1.25 is clamped to 1, so the distance
        // is taken to the end (4,0), squared 2.
        double t = len == 0 ? 0 : ((x - ax) * ex + (qy - ay) * ey) / len;
        t = std::clamp(t, 0.0, 1.0);
        const double cx = ax + t * ex - x, cy = ay + t * ey - qy;
        if (cx * cx + cy * cy <= limit) return true;
    }
    return false;
}

}  // namespace bramet
