#pragma once

// Theme colours (0xAARRGGBB) as cairo sources and rounded shapes, for the
// painters that draw with ThemeData. Any thread (one context per thread).

#include <algorithm>
#include <numbers>

#include <cairo.h>

#include "core/theme/color/color_utils.hpp"

namespace bramet {

// alpha: 0..1 in place of the colour's own alpha, when given (>= 0).
inline void setSourceArgb(cairo_t* cr, color::Argb argb, double alpha = -1) {
    cairo_set_source_rgba(cr, color::redFromArgb(argb) / 255.0, color::greenFromArgb(argb) / 255.0,
                          color::blueFromArgb(argb) / 255.0,
                          alpha >= 0 ? alpha : color::alphaFromArgb(argb) / 255.0);
}

// A new path: the rectangle with all four corners rounded by `radius`
// (limited to half the shorter side).
inline void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double radius) {
    const double r = std::min({radius, w / 2, h / 2});
    cairo_new_path(cr);
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    constexpr double pi = std::numbers::pi;
    cairo_arc(cr, x + r, y + r, r, pi, 1.5 * pi);
    cairo_arc(cr, x + w - r, y + r, r, 1.5 * pi, 2 * pi);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, 0.5 * pi);
    cairo_arc(cr, x + r, y + h - r, r, 0.5 * pi, pi);
    cairo_close_path(cr);
}

}  // namespace bramet
