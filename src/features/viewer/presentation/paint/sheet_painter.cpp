/*
 * Paints display-list primitives on a cairo context. The public functions create a TextPen and
 * pass each primitive to paintOne(), which builds a path or hands text to the pen; colours are
 * looked up in the palette at that moment. Path helpers leave no current path behind, so
 * primitives do not run into one another. Line width, cap and source colour do stay on the
 * context, and each branch sets what it needs.
 */
#include "features/viewer/presentation/paint/sheet_painter.hpp"

#include <pango/pangocairo.h>

#include <cmath>
#include <memory>

#include "features/viewer/presentation/paint/pango_text.hpp"

namespace bramet {

namespace {

void setInk(cairo_t* cr, const SheetPalette& palette, const Ink& ink) {
    const Rgba& c = palette.of(ink);
    // The ink's opacity scales the palette's alpha: alpha 1 with opacity 0.5 paints at 0.5.
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * ink.opacity);
}

void sheetRoundedRect(cairo_t* cr, const Rect& r, const Corners& k) {
    // A radius may reach half the shorter side, so opposite arcs never overlap: in a 40 by 10 box
    // a radius of 8 becomes 5. Negative radii become 0, a square corner.
    double maxR = std::min(r.width, r.height) / 2;
    auto clampR = [maxR](double v) { return std::max(0.0, std::min(v, maxR)); };
    double tl = clampR(k.topLeft), tr = clampR(k.topRight), br = clampR(k.bottomRight), bl = clampR(k.bottomLeft);
    // Without a new sub-path, cairo would draw a line from an existing current point to the first
    // arc. The arcs run clockwise from the top right, and cairo joins them with the straight
    // sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.x + r.width - tr, r.y + tr, tr, -M_PI / 2, 0);
    cairo_arc(cr, r.x + r.width - br, r.y + r.height - br, br, 0, M_PI / 2);
    cairo_arc(cr, r.x + bl, r.y + r.height - bl, bl, M_PI / 2, M_PI);
    cairo_arc(cr, r.x + tl, r.y + tl, tl, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void fillAndStroke(cairo_t* cr, const SheetPalette& palette, const std::optional<Ink>& fill,
                   const std::optional<Ink>& stroke, double width) {
    if (fill) {
        setInk(cr, palette, *fill);
        // The fill must keep the path for the stroke. The stroke comes second because half of its
        // width lies inside the shape and would be covered by the fill.
        if (stroke) cairo_fill_preserve(cr);
        else cairo_fill(cr);
    }
    if (stroke) {
        setInk(cr, palette, *stroke);
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
    }
    // With neither fill nor stroke, nothing has consumed the path, and it would leak into the next
    // shape.
    cairo_new_path(cr);
}

// Draws texts shaped by a cache: the canvas's, or one for this call.
class TextPen {
public:
    // The families are held by reference and a passed cache is borrowed, so both must outlive the
    // pen. A cache made here dies with the pen, and its layouts with it.
    TextPen(const FontFamilies& families, SheetTextCache* cache) : _families(families), _cache(cache) {
        if (!_cache) {
            _own = std::make_unique<SheetTextCache>();
            _cache = _own.get();
        }
    }

    void draw(cairo_t* cr, const TextPrim& t, const SheetPalette& palette) {
        PangoLayout* layout = _cache->layout(t.text, t.style, _families);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        double width = static_cast<double>(logical.width) / PANGO_SCALE;
        double fontHeight = static_cast<double>(logical.height) / PANGO_SCALE;
        // Places the line box first, then the font's height inside it. With a box of 24, a font
        // height of 20 and y at 100, a topLeft text has its layout at 102; any other anchor treats
        // y as the middle, so the box starts at 88 and the layout at 90.
        double box = t.style.lineBox();
        double left = t.x;
        double boxTop = t.y;
        switch (t.anchor) {
            case TextAnchor::topLeft: break;
            case TextAnchor::center: left = t.x - width / 2; break;
            case TextAnchor::leftCenter: break;
            case TextAnchor::rightCenter: left = t.x - width; break;
        }
        if (t.anchor != TextAnchor::topLeft) boxTop = t.y - box / 2;
        // The font's height sits in the middle of the line box.
        double layoutTop = boxTop + (box - fontHeight) / 2;
        if (t.capMiddle) {
            double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
            // Replaces the line box placement: the baseline lands 0.325 of the font size below y,
            // whatever the font's ascent. At size 20 that is 6.5 below y.
            layoutTop = t.y + 0.325 * t.style.size - baseline;
        }
        setInk(cr, palette, t.ink);
        cairo_move_to(cr, left, layoutTop);
        pango_cairo_show_layout(cr, layout);
        cairo_new_path(cr);
    }

private:
    const FontFamilies& _families;
    SheetTextCache* _cache;
    std::unique_ptr<SheetTextCache> _own;
};

void paintOne(const Primitive& item, cairo_t* cr, const SheetPalette& palette, TextPen& pen) {
    std::visit(
        [&](const auto& p) {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, RectPrim>) {
                sheetRoundedRect(cr, p.rect, p.corners);
                fillAndStroke(cr, palette, p.fill, p.stroke, p.strokeWidth);
            } else if constexpr (std::is_same_v<T, LinePrim>) {
                // The cap persists on the context, so it is set both ways; a round cap from an
                // earlier path would otherwise carry over.
                cairo_set_line_cap(cr, p.roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
                cairo_move_to(cr, p.x1, p.y1);
                cairo_line_to(cr, p.x2, p.y2);
                setInk(cr, palette, p.ink);
                cairo_set_line_width(cr, p.width);
                cairo_stroke(cr);
            } else if constexpr (std::is_same_v<T, CirclePrim>) {
                cairo_new_sub_path(cr);
                cairo_arc(cr, p.cx, p.cy, p.radius, 0, 2 * M_PI);
                fillAndStroke(cr, palette, p.fill, p.stroke, p.strokeWidth);
            } else if constexpr (std::is_same_v<T, PathPrim>) {
                // One point gives no segment to draw. The return leaves only the visitor, so the
                // caller goes on with the next primitive.
                if (p.points.size() < 2) return;
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                cairo_move_to(cr, p.points[0].first, p.points[0].second);
                // With a control point only the first two points are used, and closed has no
                // effect.
                if (p.control) {
                    // A quadratic curve as the cubic with the same shape.
                    auto [x0, y0] = p.points[0];
                    auto [x2, y2] = p.points[1];
                    auto [cx, cy] = *p.control;
                    // Each cubic control point lies two thirds of the way from an end to the
                    // quadratic control. For x from 0 to 60 with control 30, they are 20 and 40.
                    cairo_curve_to(cr, x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x2 + 2.0 / 3 * (cx - x2),
                                   y2 + 2.0 / 3 * (cy - y2), x2, y2);
                } else {
                    for (std::size_t i = 1; i < p.points.size(); ++i) {
                        cairo_line_to(cr, p.points[i].first, p.points[i].second);
                    }
                    if (p.closed) cairo_close_path(cr);
                }
                setInk(cr, palette, p.ink);
                cairo_set_line_width(cr, p.width);
                cairo_stroke(cr);
            } else {
                // Whatever the tests above do not name arrives here as text, so a new kind of
                // primitive needs its own branch.
                pen.draw(cr, p, palette);
            }
        },
        item);
}

}  // namespace

void paintPrimitives(const std::vector<Primitive>& items, cairo_t* cr, const SheetPalette& palette) {
    // One pen for the whole list lets repeated texts share a shaped layout; calling
    // paintPrimitive() per item starts with an empty cache each time.
    TextPen pen(palette.families, nullptr);
    for (const auto& item : items) paintOne(item, cr, palette, pen);
}

void paintPrimitive(const Primitive& item, cairo_t* cr, const SheetPalette& palette) {
    TextPen pen(palette.families, nullptr);
    paintOne(item, cr, palette, pen);
}

void paintSheet(const DisplayList& list, cairo_t* cr, const SheetPalette& palette, const Rect& clip,
                SheetTextCache* texts) {
    TextPen pen(palette.families, texts);
    // The range is half open, from first up to but not including last.
    auto [first, last] = list.entriesBetween(clip.y, clip.bottom());
    const auto& entries = list.entries();
    for (auto i = first; i < last; ++i) {
        const auto& e = entries[i];
        // Skips entries of the range that end above the clip: with the clip at 100, a bottom of 99
        // is skipped and 100 is painted. No cairo clip is set, so an entry that straddles the edge
        // is drawn whole.
        if (e.bounds.bottom() < clip.y) continue;
        for (const auto& item : e.items) paintOne(item, cr, palette, pen);
    }
}

}  // namespace bramet
