#pragma once

// WCAG contrast ratios between tones and colours, and the tones that reach a
// ratio against a given tone. Pure functions; any thread.

#include "core/theme/color/color_utils.hpp"

namespace bramet::color {

// 1.0 (same luminance) .. 21.0 (black on white).
double ratioOfTones(double toneA, double toneB);
double contrastRatio(Argb a, Argb b);

// The lightest or darkest tone with at least `ratio` against `tone`; -1 when none exists.
double lighterTone(double tone, double ratio);
double darkerTone(double tone, double ratio);
// The same, giving 100 or 0 when none reaches the ratio.
double lighterToneUnsafe(double tone, double ratio);
double darkerToneUnsafe(double tone, double ratio);

// A contrast target that grows with the contrast level: low at -1, normal at 0,
// medium at 0.5 and high at 1, interpolated linearly between them.
struct ContrastCurve {
    double low, normal, medium, high;
    double get(double contrastLevel) const;
};

}  // namespace bramet::color
