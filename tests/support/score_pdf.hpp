#pragma once

// A PDF written by cairo for the viewer's tests and benchmarks: pages of
// A5 size with eight staves and a big "Page N" at the top of each.

#include <cairo-pdf.h>
#include <cairo.h>

#include <filesystem>
#include <string>

namespace bramet::test {

inline std::filesystem::path writeScorePdf(const std::filesystem::path& path, int pages) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 420, 595);
    cairo_t* cr = cairo_create(surface);
    for (int i = 1; i <= pages; ++i) {
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_set_line_width(cr, 2);
        for (int staff = 0; staff < 8; ++staff) {
            for (int line = 0; line < 5; ++line) {
                cairo_move_to(cr, 40, 90 + staff * 60 + line * 6);
                cairo_line_to(cr, 380, 90 + staff * 60 + line * 6);
            }
        }
        cairo_stroke(cr);
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 28);
        cairo_move_to(cr, 40, 60);
        cairo_show_text(cr, ("Page " + std::to_string(i)).c_str());
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return path;
}

}  // namespace bramet::test
