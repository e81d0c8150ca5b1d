#pragma once

// Easing curves of the app's motion, from t in [0, 1] to progress in [0, 1].
// Pure: no GTK.

#include <functional>

namespace bramet::curves {

using Curve = std::function<double(double)>;

double linear(double t);
// cubic-bezier(x1, y1, x2, y2) from (0, 0) to (1, 1).
double cubicBezier(double x1, double y1, double x2, double y2, double t);
double easeOutCubic(double t);
double easeInOutCubic(double t);
// Material 3's emphasized curve: two cubic segments meeting at (0.166666, 0.4).
double easeInOutCubicEmphasized(double t);

// 0 up to `begin`, 1 from `end`, linear between (a curve's interval).
double interval(double begin, double end, double t);

}  // namespace bramet::curves
