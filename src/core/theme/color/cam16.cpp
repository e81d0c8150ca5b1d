/*
 * Converts colours to and from CAM16 coordinates. fromArgb() goes through XYZ into fromXyz(), and
 * toArgb() goes back through toXyz(), which reads just hue, chroma and j. fromJch() skips XYZ and
 * derives the remaining fields from those three with the same formulas, so the two must be changed
 * together. distance() depends on jstar, astar and bstar alone. The shared input is the
 * ViewingConditions, and a value must be converted back under the conditions it was made with.
 */
#include "core/theme/color/cam16.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bramet::color {

namespace {

double lerp(double start, double stop, double amount) { return (1.0 - amount) * start + amount * stop; }

// Precomputes what depends on the surroundings and not on the colour, so each conversion reuses
// it. The white point runs through the same steps as a colour in fromXyz(), which lets lightness
// be measured relative to white.
ViewingConditions makeViewingConditions(const Vec3& whitePoint, double adaptingLuminance, double backgroundLstar,
                                        double surround, bool discountingIlluminant) {
    // A background of 0 would make n zero and the division in nbb infinite.
    backgroundLstar = std::max(0.1, backgroundLstar);
    const double rW = whitePoint[0] * 0.401288 + whitePoint[1] * 0.650173 + whitePoint[2] * -0.051461;
    const double gW = whitePoint[0] * -0.250268 + whitePoint[1] * 1.204414 + whitePoint[2] * 0.045854;
    const double bW = whitePoint[0] * -0.002079 + whitePoint[1] * 0.048952 + whitePoint[2] * 0.953127;
    // The standard surround of 2.0 gives f = 1.0 and therefore c = 0.69, the upper end of the
    // first range.
    const double f = 0.8 + surround / 10.0;
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d = discountingIlluminant ? 1.0 : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    // d is the degree of adaptation to the white: at 1 each channel is scaled so that white
    // becomes 100, at 0 the factors are 1 and nothing is adapted.
    const Vec3 rgbD{d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d, d * (100.0 / bW) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    const double n = yFromLstar(backgroundLstar) / whitePoint[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    const Vec3 factors{std::pow(fl * rgbD[0] * rW / 100.0, 0.42), std::pow(fl * rgbD[1] * gW / 100.0, 0.42),
                       std::pow(fl * rgbD[2] * bW / 100.0, 0.42)};
    const Vec3 rgbA{400.0 * factors[0] / (factors[0] + 27.13), 400.0 * factors[1] / (factors[1] + 27.13),
                    400.0 * factors[2] / (factors[2] + 27.13)};
    const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
    // Filled by position, so the order must follow the struct: nbb serves as both nbb and ncb, and
    // f as nc.
    return ViewingConditions{n, aw, nbb, nbb, c, f, rgbD, fl, std::pow(fl, 0.25), z};
}

}  // namespace

const ViewingConditions& ViewingConditions::standard() {
    // Built on the first call; C++ makes this initialisation happen once even when threads race.
    // The adapting luminance works out to about 11.73, from Y = 18.42 at L* 50.
    static const ViewingConditions kStandard = makeViewingConditions(
        whitePointD65(), 200.0 / std::numbers::pi * yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
    return kStandard;
}

Cam16 Cam16::fromArgb(Argb argb) {
    const Vec3 xyz = xyzFromArgb(argb);
    return fromXyz(xyz[0], xyz[1], xyz[2]);
}

// Takes XYZ to cone-like responses, adapts them to the white, compresses them, then reads hue,
// chroma and lightness from the opponent signals a and b and the achromatic signal p2.
Cam16 Cam16::fromXyz(double x, double y, double z, const ViewingConditions& vc) {
    const double rC = 0.401288 * x + 0.650173 * y - 0.051461 * z;
    const double gC = -0.250268 * x + 1.204414 * y + 0.045854 * z;
    const double bC = -0.002079 * x + 0.048952 * y + 0.953127 * z;
    const double rD = vc.rgbD[0] * rC;
    const double gD = vc.rgbD[1] * gC;
    const double bD = vc.rgbD[2] * bC;
    // Strongly coloured input can give negative responses, and a fractional power of a negative
    // number is NaN. The magnitude is compressed here and signum() restores the sign below.
    const double rAF = std::pow(vc.fl * std::abs(rD) / 100.0, 0.42);
    const double gAF = std::pow(vc.fl * std::abs(gD) / 100.0, 0.42);
    const double bAF = std::pow(vc.fl * std::abs(bD) / 100.0, 0.42);
    const double rA = signum(rD) * 400.0 * rAF / (rAF + 27.13);
    const double gA = signum(gD) * 400.0 * gAF / (gAF + 27.13);
    const double bA = signum(bD) * 400.0 * bAF / (bAF + 27.13);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
    // atan2 gives -180..180, which sanitizeDegrees() moves into 0..360. Black has a = b = 0 and
    // gets hue 0.
    const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / std::numbers::pi);
    const double hueRadians = hue * std::numbers::pi / 180.0;
    const double ac = p2 * vc.nbb;
    // For the white point ac equals vc.aw, so j is 100.
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.fLRoot;
    // Adding a full turn leaves the cosine unchanged, so eHue agrees with the one toXyz() computes
    // from the plain hue.
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * std::numbers::pi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // The 0.305 keeps the divisor above zero for black, where u is 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::pow(t, 0.9);
    const double c = alpha * std::sqrt(j / 100.0);
    const double m = c * vc.fLRoot;
    const double s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
    // Bends lightness but keeps its ends: 0 stays 0, 100 stays 100, and 50 becomes about 63.
    const double jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * m);
    return Cam16{hue, c, j, q, m, s, jstar, mstar * std::cos(hueRadians), mstar * std::sin(hueRadians)};
}

// Stores hue, chroma and j as given, without checking that an sRGB colour can show them.
Cam16 Cam16::fromJch(double j, double chroma, double hue) {
    const ViewingConditions& vc = ViewingConditions::standard();
    const double q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.fLRoot;
    const double m = chroma * vc.fLRoot;
    const double alpha = chroma / std::sqrt(j / 100.0);
    const double s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
    const double hueRadians = hue * std::numbers::pi / 180.0;
    const double jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * m);
    return Cam16{hue, chroma, j, q, m, s, jstar, mstar * std::cos(hueRadians), mstar * std::sin(hueRadians)};
}

Vec3 Cam16::toXyz(const ViewingConditions& vc) const {
    // Zero lightness would divide by zero. With alpha at 0, t and gamma are 0 too, leaving a grey,
    // or black when j is 0.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = hue * std::numbers::pi / 180.0;
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    // Recovers the length of the (a, b) vector, whose direction is already known from the hue.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    // Solves the definitions of p2, a and b in fromXyz() for the three compressed responses.
    const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    auto unadapt = [&](double adapted, double discount) {
        // Inverts 400x / (x + 27.13). A magnitude above 400 would make the quotient negative and
        // the power NaN, so it is held at 0.
        const double base = std::max(0.0, 27.13 * std::abs(adapted) / (400.0 - std::abs(adapted)));
        return signum(adapted) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42) / discount;
    };
    const double rF = unadapt(rA, vc.rgbD[0]);
    const double gF = unadapt(gA, vc.rgbD[1]);
    const double bF = unadapt(bA, vc.rgbD[2]);
    return {1.86206786 * rF - 1.01125463 * gF + 0.14918677 * bF,
            0.38752654 * rF + 0.62144744 * gF - 0.00897398 * bF,
            -0.01584150 * rF - 0.03412294 * gF + 1.04996444 * bF};
}

// Channels outside sRGB are clipped on the way, so converting the result again may give another
// hue or chroma. Alpha comes out as 0xFF.
Argb Cam16::toArgb() const {
    const Vec3 xyz = toXyz();
    return argbFromXyz(xyz[0], xyz[1], xyz[2]);
}

double Cam16::distance(const Cam16& other) const {
    const double dJ = jstar - other.jstar;
    const double dA = astar - other.astar;
    const double dB = bstar - other.bstar;
    // The power shrinks large differences: a straight-line distance of 1 gives 1.41, while 10
    // gives about 6.0.
    return 1.41 * std::pow(std::sqrt(dJ * dJ + dA * dA + dB * dB), 0.63);
}

}  // namespace bramet::color
