#pragma once

// Colour space conversions between 0xAARRGGBB colours, linear RGB, CIE XYZ
// (D65, Y in 0..100) and L*a*b*, and the L* <-> Y relation the tone of a
// colour is defined by. Pure functions; any thread.

#include <array>
#include <cstdint>

namespace bramet::color {

using Argb = std::uint32_t;
using Vec3 = std::array<double, 3>;

constexpr Argb argbFromRgb(int red, int green, int blue) {
    return 0xFF000000u | (static_cast<Argb>(red & 0xFF) << 16) | (static_cast<Argb>(green & 0xFF) << 8) |
           static_cast<Argb>(blue & 0xFF);
}
constexpr int alphaFromArgb(Argb argb) { return static_cast<int>((argb >> 24) & 0xFF); }
constexpr int redFromArgb(Argb argb) { return static_cast<int>((argb >> 16) & 0xFF); }
constexpr int greenFromArgb(Argb argb) { return static_cast<int>((argb >> 8) & 0xFF); }
constexpr int blueFromArgb(Argb argb) { return static_cast<int>(argb & 0xFF); }
constexpr bool isOpaque(Argb argb) { return alphaFromArgb(argb) == 0xFF; }

// sRGB channel 0..255 -> linear 0..100, and back (rounded and clamped).
double linearized(int rgbComponent);
int delinearized(double rgbComponent);

Argb argbFromLinrgb(const Vec3& linrgb);
Argb argbFromXyz(double x, double y, double z);
Vec3 xyzFromArgb(Argb argb);
Argb argbFromLab(double l, double a, double b);
Vec3 labFromArgb(Argb argb);

// Tone: L* of a colour, 0 (black) .. 100 (white).
double lstarFromArgb(Argb argb);
Argb argbFromLstar(double lstar);
double yFromLstar(double lstar);
double lstarFromY(double y);

const Vec3& whitePointD65();

Vec3 matrixMultiply(const Vec3& row, const std::array<Vec3, 3>& matrix);

// Per channel, alpha included: a at t = 0, b at t = 1.
Argb lerpArgb(Argb a, Argb b, double t);

double sanitizeDegrees(double degrees);
double signum(double value);
double clampDouble(double low, double high, double value);

}  // namespace bramet::color
