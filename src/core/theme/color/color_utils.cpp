/*
 * Converts colours along one chain: 8-bit sRGB, linear RGB, XYZ, then L*a*b*, with a function for
 * each direction. Both directions share the two matrices, the D65 white and the labF() / labInvf()
 * pair, so each of these must stay the inverse of its partner. Tone functions use Y alone.
 * Conversions ignore the input's alpha and return opaque colours; lerpArgb() is the one that
 * carries alpha through.
 */
#include "core/theme/color/color_utils.hpp"

#include <algorithm>
#include <cmath>

namespace bramet::color {

namespace {

// The middle row sums to 1, so a grey's Y equals its linear channel value; argbFromLstar() relies
// on this.
constexpr std::array<Vec3, 3> kSrgbToXyz{{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};

constexpr std::array<Vec3, 3> kXyzToSrgb{{
    {3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
    {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
    {0.05562093689691305, -0.20395524564742123, 1.0571799111220335},
}};

// The curve's two pieces meet here: kKappa * kEpsilon is 8, so L* up to 8 is linear in Y and both
// pieces give 24/116 at the join.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

double labF(double t) { return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0; }

double labInvf(double ft) {
    // Tests the cube against the same threshold as labF(), so a value returns through the piece it
    // came from.
    const double ft3 = ft * ft * ft;
    return ft3 > kEpsilon ? ft3 : (116.0 * ft - 16.0) / kKappa;
}

}  // namespace

const Vec3& whitePointD65() {
    static constexpr Vec3 kWhite{95.047, 100.0, 108.883};
    return kWhite;
}

// Multiplies the matrix by `row` as a column vector: each result is the dot product with one
// matrix row.
Vec3 matrixMultiply(const Vec3& row, const std::array<Vec3, 3>& m) {
    return {row[0] * m[0][0] + row[1] * m[0][1] + row[2] * m[0][2],
            row[0] * m[1][0] + row[1] * m[1][1] + row[2] * m[1][2],
            row[0] * m[2][0] + row[1] * m[2][1] + row[2] * m[2][2]};
}

Argb lerpArgb(Argb a, Argb b, double t) {
    // Rounds to nearest, so 0 to 255 at t = 0.5 gives 128. Keep t within 0..1: the mask wraps a
    // channel that leaves 0..255 and does not clamp it.
    auto channel = [t](int x, int y) { return static_cast<Argb>(std::lround(x + (y - x) * t)) & 0xFF; };
    return (channel(alphaFromArgb(a), alphaFromArgb(b)) << 24) | (channel(redFromArgb(a), redFromArgb(b)) << 16) |
           (channel(greenFromArgb(a), greenFromArgb(b)) << 8) | channel(blueFromArgb(a), blueFromArgb(b));
}

double sanitizeDegrees(double degrees) {
    degrees = std::fmod(degrees, 360.0);
    // fmod keeps the sign of its input: -30 stays -30 and becomes 330 here.
    if (degrees < 0) degrees += 360.0;
    return degrees;
}

double signum(double value) { return value < 0 ? -1.0 : (value == 0 ? 0.0 : 1.0); }

// The bounds come first and the value last, unlike std::clamp.
double clampDouble(double low, double high, double value) { return std::min(high, std::max(low, value)); }

double linearized(int rgbComponent) {
    const double normalized = rgbComponent / 255.0;
    if (normalized <= 0.040449936) return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double rgbComponent) {
    const double normalized = rgbComponent / 100.0;
    const double delinear =
        normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return static_cast<int>(std::clamp(std::round(delinear * 255.0), 0.0, 255.0));
}

Argb argbFromLinrgb(const Vec3& linrgb) {
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

Argb argbFromXyz(double x, double y, double z) { return argbFromLinrgb(matrixMultiply({x, y, z}, kXyzToSrgb)); }

Vec3 xyzFromArgb(Argb argb) {
    return matrixMultiply(
        {linearized(redFromArgb(argb)), linearized(greenFromArgb(argb)), linearized(blueFromArgb(argb))},
        kSrgbToXyz);
}

Argb argbFromLab(double l, double a, double b) {
    const Vec3& white = whitePointD65();
    const double fy = (l + 16.0) / 116.0;
    const double fx = a / 500.0 + fy;
    const double fz = fy - b / 200.0;
    return argbFromXyz(labInvf(fx) * white[0], labInvf(fy) * white[1], labInvf(fz) * white[2]);
}

Vec3 labFromArgb(Argb argb) {
    const Vec3 xyz = xyzFromArgb(argb);
    const Vec3& white = whitePointD65();
    const double fx = labF(xyz[0] / white[0]);
    const double fy = labF(xyz[1] / white[1]);
    const double fz = labF(xyz[2] / white[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double lstarFromArgb(Argb argb) { return 116.0 * labF(xyzFromArgb(argb)[1] / 100.0) - 16.0; }

Argb argbFromLstar(double lstar) {
    // One channel value is enough for a grey: tone 50 has Y = 18.42, which encodes to 119 in all
    // three channels.
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }

double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

}  // namespace bramet::color
