/*
 * Maps linear progress to eased progress: the named curves give fixed control points to
 * cubicBezier(), which finds the parameter where x equals the time and returns y there. No state
 * is kept between calls.
 */
#include "core/layout/curves.hpp"

#include <algorithm>
#include <cmath>

namespace bramet::curves {

namespace {

// One coordinate of a cubic running from 0 to 1; a = 0.215, b = 0.355 and m = 0.5 give 0.33875.
double bezier(double a, double b, double m) {
    return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
}

}  // namespace

double linear(double t) { return std::clamp(t, 0.0, 1.0); }

double cubicBezier(double x1, double y1, double x2, double y2, double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // Bisection on x: monotonic for control x in [0, 1], and exact enough.
    double lo = 0, hi = 1;
    // If the x test is not met, 40 halvings leave a bracket of 2^-40, whose middle is used.
    for (int i = 0; i < 40; ++i) {
        double mid = (lo + hi) / 2;
        double x = bezier(x1, x2, mid);
        if (std::abs(t - x) < 1e-7) return bezier(y1, y2, mid);
        (x < t ? lo : hi) = mid;
    }
    return bezier(y1, y2, (lo + hi) / 2);
}

double easeOutCubic(double t) { return cubicBezier(0.215, 0.61, 0.355, 1.0, t); }

double easeInOutCubic(double t) { return cubicBezier(0.645, 0.045, 0.355, 1.0, t); }

double easeInOutCubicEmphasized(double t) {
    // Segments (0,0)-(0.166666,0.4) and (0.166666,0.4)-(1,1), each a cubic
    // whose control points are scaled into its box.
    constexpr double ax = 0.05, ay = 0, bx = 0.133333, by = 0.06;
    constexpr double mx = 0.166666, my = 0.4;
    constexpr double cx = 0.208333, cy = 0.82, dx = 0.25, dy = 1;
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    if (t < mx) {
        // The scaled control points are about (0.3, 0) and (0.8, 0.15). At t = mx the second
        // segment starts with s = 0 and returns 0.4, so both meet.
        double s = cubicBezier(ax / mx, ay / my, bx / mx, by / my, t / mx);
        return s * my;
    }
    double w = 1 - mx, h = 1 - my;
    double s = cubicBezier((cx - mx) / w, (cy - my) / h, (dx - mx) / w, (dy - my) / h, (t - mx) / w);
    return my + s * h;
}

double interval(double begin, double end, double t) {
    if (t <= begin) return 0;
    if (t >= end) return 1;
    return (t - begin) / (end - begin);
}

}  // namespace bramet::curves
