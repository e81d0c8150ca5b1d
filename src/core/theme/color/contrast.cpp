/*
 * Works out contrast ratios from luminance Y and inverts that formula to find tones. Tones are
 * converted to Y, solved there and converted back to L*. lighterTone() and darkerTone() report
 * failure as -1, which the Unsafe variants replace with the end of the scale.
 */
#include "core/theme/color/contrast.hpp"

#include <algorithm>
#include <cmath>

namespace bramet::color {

namespace {

double ratioOfYs(double y1, double y2) {
    const double lighter = std::max(y1, y2);
    const double darker = std::min(y1, y2);
    // The added 5 keeps the divisor above zero for black and caps the ratio at 105 / 5 = 21.
    return (lighter + 5.0) / (darker + 5.0);
}

double lerpContrast(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

double ratioOfTones(double toneA, double toneB) {
    return ratioOfYs(yFromLstar(clampDouble(0, 100, toneA)), yFromLstar(clampDouble(0, 100, toneB)));
}

double contrastRatio(Argb a, Argb b) { return ratioOfYs(xyzFromArgb(a)[1], xyzFromArgb(b)[1]); }

double lighterTone(double tone, double ratio) {
    if (tone < 0 || tone > 100) return -1;
    const double darkY = yFromLstar(tone);
    // Solves the ratio for the lighter Y. Tone 0 at 4.5 needs Y = 17.5, L* 48.9, and returns about
    // 49.3 with the margin.
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double real = ratioOfYs(lightY, darkY);
    if (real < ratio && std::abs(real - ratio) > 0.04) return -1;
    // A little past the exact tone, so rounding to 8-bit channels keeps the ratio.
    const double answer = lstarFromY(lightY) + 0.4;
    return (answer < 0 || answer > 100) ? -1 : answer;
}

double darkerTone(double tone, double ratio) {
    if (tone < 0 || tone > 100) return -1;
    const double lightY = yFromLstar(tone);
    const double darkY = (lightY + 5.0) / ratio - 5.0;
    const double real = ratioOfYs(lightY, darkY);
    if (real < ratio && std::abs(real - ratio) > 0.04) return -1;
    // The margin goes downwards here, away from the lighter tone. Tone 100 at 4.5 gives about
    // 49.5.
    const double answer = lstarFromY(darkY) - 0.4;
    return (answer < 0 || answer > 100) ? -1 : answer;
}

double lighterToneUnsafe(double tone, double ratio) {
    const double answer = lighterTone(tone, ratio);
    return answer < 0 ? 100.0 : answer;
}

double darkerToneUnsafe(double tone, double ratio) {
    const double answer = darkerTone(tone, ratio);
    return answer < 0 ? 0.0 : answer;
}

double ContrastCurve::get(double level) const {
    if (level <= -1.0) return low;
    if (level < 0.0) return lerpContrast(low, normal, level + 1.0);
    // Each piece rescales the level to 0..1: with 7 at normal and 11 at medium, level 0.25 gives
    // 9.
    if (level < 0.5) return lerpContrast(normal, medium, level / 0.5);
    if (level < 1.0) return lerpContrast(medium, high, (level - 0.5) / 0.5);
    return high;
}

}  // namespace bramet::color
