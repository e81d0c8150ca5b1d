/*
 * Draws tablature shapes with cairo into a PNG file and reads single pixels back from such a file.
 * writeTabSystemPng sets the scale on the context once and hands the shapes to paint one by one,
 * so paint works in drawing units throughout. pixelOfPng multiplies its point by its own scale
 * argument, so a test must pass both calls the same factor.
 */
#include "support/tab_png.hpp"

#include <cairo.h>

#include <memory>
#include <stdexcept>
#include <variant>

#include "core/text/text.hpp"

namespace bramet::test {

// Every character but '|' turns into '-', so "-3-|5" gives "---|-" for the two lower strings and
// the bars line up. Only the first staff parsed is returned; a block that does not parse throws.
TabStaff staffWith(const std::string& line) {
    std::string plain;
    for (char c : line) plain += c == '|' ? '|' : '-';
    auto staves = TabStaff::parseBlock({line, plain, plain});
    if (!staves) throw std::runtime_error("not tablature");
    return staves->front();
}

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

void setInk(cairo_t* cr, TabInk ink) {
    switch (ink) {
        case TabInk::string: cairo_set_source_rgb(cr, 0.6, 0.6, 0.6); break;
        case TabInk::bar: cairo_set_source_rgb(cr, 0.3, 0.3, 0.3); break;
        case TabInk::note: cairo_set_source_rgb(cr, 0.0, 0.0, 0.0); break;
        case TabInk::mark: cairo_set_source_rgb(cr, 0.1, 0.3, 0.8); break;
    }
}

void paint(cairo_t* cr, const TabShape& shape) {
    setInk(cr, inkOf(shape));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (const auto* l = std::get_if<TabLineShape>(&shape)) {
        cairo_set_line_width(cr, l->strokeWidth);
        cairo_move_to(cr, l->x1, l->y1);
        cairo_line_to(cr, l->x2, l->y2);
        cairo_stroke(cr);
    } else if (const auto* q = std::get_if<TabCurveShape>(&shape)) {
        // A quadratic curve as the cubic cairo draws: control points at 2/3.
        const double c1x = q->x1 + 2.0 / 3.0 * (q->cx - q->x1);
        const double c1y = q->y1 + 2.0 / 3.0 * (q->cy - q->y1);
        const double c2x = q->x2 + 2.0 / 3.0 * (q->cx - q->x2);
        const double c2y = q->y2 + 2.0 / 3.0 * (q->cy - q->y2);
        cairo_set_line_width(cr, q->strokeWidth);
        cairo_move_to(cr, q->x1, q->y1);
        cairo_curve_to(cr, c1x, c1y, c2x, c2y, q->x2, q->y2);
        cairo_stroke(cr);
    } else if (const auto* p = std::get_if<TabPolylineShape>(&shape)) {
        // One point makes no line, and an empty list has no points[0] to start from.
        if (p->points.size() < 2) return;
        cairo_set_line_width(cr, p->strokeWidth);
        cairo_move_to(cr, p->points[0].first, p->points[0].second);
        for (std::size_t i = 1; i < p->points.size(); ++i) cairo_line_to(cr, p->points[i].first, p->points[i].second);
        if (p->closed) cairo_close_path(cr);
        cairo_stroke(cr);
    } else if (const auto* t = std::get_if<TabTextShape>(&shape)) {
        cairo_select_font_face(cr, "monospace",
                               t->kind == TabTextKind::italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                               t->kind == TabTextKind::note ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, t->size);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, t->text.c_str(), &ext);
        // The middle of the ink, not the text origin, lands on (x, y): the bearings are the offset
        // from origin to ink. With x 10, width 6 and x_bearing 1 the origin is 6 and the ink runs
        // from 7 to 13.
        cairo_move_to(cr, t->x - ext.width / 2 - ext.x_bearing, t->y - ext.height / 2 - ext.y_bearing);
        cairo_show_text(cr, t->text.c_str());
    }
}

}  // namespace

double monospaceMeasure(std::string_view text, TabTextKind, double fontSize) {
    // Two units at size 10 measure 12.
    return 0.6 * fontSize * static_cast<double>(bramet::text::utf16Length(text));
}

bool writeTabSystemPng(const TabSystemDrawing& drawing, const std::filesystem::path& file, double scale) {
    // Rounds up so a part pixel at the edge is kept: width 100.2 at scale 3 is 300.6 and gives
    // 301, while an exact 300 stays 300.
    const int w = static_cast<int>(drawing.width * scale + 0.999);
    const int h = static_cast<int>(drawing.height * scale + 0.999);
    if (w <= 0 || h <= 0) return false;
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    // cairo hands back an error surface instead of null, so only the status tells a failed
    // creation.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
    Context cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_scale(cr.get(), scale, scale);
    for (const auto& shape : drawing.shapes) paint(cr.get(), shape);
    cairo_surface_flush(surface.get());
    return cairo_surface_write_to_png(surface.get(), file.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::optional<unsigned> pixelOfPng(const std::filesystem::path& file, double x, double y, double scale) {
    Surface surface(cairo_image_surface_create_from_png(file.c_str()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    const int px = static_cast<int>(x * scale);
    const int py = static_cast<int>(y * scale);
    const int w = cairo_image_surface_get_width(surface.get());
    const int h = cairo_image_surface_get_height(surface.get());
    if (px < 0 || py < 0 || px >= w || py >= h) return std::nullopt;
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    // The stride counts bytes and may exceed four times the width, so the row is found in bytes
    // before px indexes whole pixels.
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(py) * stride);
    // The top byte of the 32-bit pixel holds no colour and is masked off.
    return row[px] & 0xFFFFFFu;
}

}  // namespace bramet::test
