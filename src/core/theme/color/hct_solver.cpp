// Solving hue, chroma and tone back to sRGB: Newton steps on CAM16 lightness J
// first; when they leave the gamut, a bisection along the edges of the RGB cube
// at the wanted luminance, down to the critical planes where a rounded channel
// changes value.

#include "core/theme/color/cam16.hpp"
#include "core/theme/color/hct.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bramet::color {

namespace {

using Matrix = std::array<Vec3, 3>;

// The weights add up to 1, so white (100, 100, 100) has luminance 100.
constexpr Vec3 kYFromLinrgb{0.2126, 0.7152, 0.0722};

// Linear RGB (0..100) -> cone responses already discounted and scaled by the
// standard viewing conditions, and back; derived once from those conditions.
struct SolverTables {
    Matrix scaledDiscountFromLinrgb{};
    Matrix linrgbFromScaledDiscount{};
    std::array<double, 255> criticalPlanes{};

    SolverTables() {
        const ViewingConditions& vc = ViewingConditions::standard();
        constexpr Matrix kSrgbToXyz{{
            {0.41233895, 0.35762064, 0.18051042},
            {0.2126, 0.7152, 0.0722},
            {0.01932141, 0.11916382, 0.95034478},
        }};
        constexpr Matrix kM16{{
            {0.401288, 0.650173, -0.051461},
            {-0.250268, 1.204414, 0.045854},
            {-0.002079, 0.048952, 0.953127},
        }};
        // Folds three steps into one matrix: linear RGB to XYZ, XYZ to cone responses, then each
        // cone row scaled by its own discount and by fl / 100. The inverse is taken from the
        // finished product.
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                double sum = 0;
                for (int k = 0; k < 3; ++k) sum += kM16[row][k] * kSrgbToXyz[k][col];
                scaledDiscountFromLinrgb[row][col] = sum * vc.rgbD[row] * vc.fl / 100.0;
            }
        }
        linrgbFromScaledDiscount = inverse(scaledDiscountFromLinrgb);
        // The linear values halfway between two 8-bit channel values.
        for (int i = 0; i < 255; ++i) {
            // Plane i lies between channel values i and i + 1, so 256 values have 255 planes. For
            // i = 0 it is 0.5 / 255 = 0.00196, which gives about 0.0152 on the 0..100 scale.
            const double normalized = (i + 0.5) / 255.0;
            const double linear =
                normalized <= 0.040449936 ? normalized / 12.92 : std::pow((normalized + 0.055) / 1.055, 2.4);
            criticalPlanes[static_cast<std::size_t>(i)] = linear * 100.0;
        }
    }

    static Matrix inverse(const Matrix& m) {
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        Matrix r{};
        r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
        r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
        r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
        r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
        r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
        r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
        r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
        r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
        r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
        return r;
    }
};

const SolverTables& tables() {
    static const SolverTables kTables;
    return kTables;
}

double sanitizeRadians(double angle) { return std::fmod(angle + std::numbers::pi * 8.0, std::numbers::pi * 2.0); }

double trueDelinearized(double rgbComponent) {
    const double normalized = rgbComponent / 100.0;
    const double delinear =
        normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return delinear * 255.0;
}

double chromaticAdaptation(double component) {
    // The power is taken of the absolute value and the sign put back afterwards, because pow of a
    // negative base with a fractional exponent is NaN.
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

double hueOf(const Vec3& linrgb) {
    const Vec3 sd = matrixMultiply(linrgb, tables().scaledDiscountFromLinrgb);
    const double rA = chromaticAdaptation(sd[0]);
    const double gA = chromaticAdaptation(sd[1]);
    const double bA = chromaticAdaptation(sd[2]);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

// True when a walk from a towards growing angles meets b before c. With a = 6, b = 0.1 and c = 1
// the distances are about 0.38 and 1.28, so it holds across the wrap. When c equals a it is false.
bool areInCyclicOrder(double a, double b, double c) {
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

// Point on the line from source to target with the given coordinate on one axis. The two must
// differ on that axis, or this divides by zero.
Vec3 setCoordinate(const Vec3& source, double coordinate, const Vec3& target, int axis) {
    const double t = (coordinate - source[axis]) / (target[axis] - source[axis]);
    return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
            source[2] + (target[2] - source[2]) * t};
}

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// The n-th of the twelve edges of the RGB cube crossed by the plane of luminance y;
// {-1,-1,-1} when this edge does not cross it.
Vec3 nthVertex(double y, int n) {
    const double kR = kYFromLinrgb[0], kG = kYFromLinrgb[1], kB = kYFromLinrgb[2];
    // These give the four corner pairs for the two fixed channels; the group of four that n falls
    // in picks the channel solved from y. For y = 50 and n = 4, blue and red are 0 and green is 50
    // / 0.7152 = 69.9.
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    if (n < 4) {
        const double g = coordA, b = coordB, r = (y - g * kG - b * kB) / kR;
        return isBounded(r) ? Vec3{r, g, b} : Vec3{-1, -1, -1};
    }
    if (n < 8) {
        const double b = coordA, r = coordB, g = (y - r * kR - b * kB) / kG;
        return isBounded(g) ? Vec3{r, g, b} : Vec3{-1, -1, -1};
    }
    const double r = coordA, g = coordB, b = (y - r * kR - g * kG) / kB;
    return isBounded(b) ? Vec3{r, g, b} : Vec3{-1, -1, -1};
}

// Finds the side of the polygon, cut from the cube by the luminance plane, whose end hues enclose
// the target. Each vertex inside the current hue arc replaces one end, so the arc shrinks around
// the target.
std::array<Vec3, 2> bisectToSegment(double y, double targetHue) {
    Vec3 left{-1, -1, -1};
    Vec3 right = left;
    double leftHue = 0, rightHue = 0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const Vec3 mid = nthVertex(y, n);
        if (mid[0] < 0) continue;
        const double midHue = hueOf(mid);
        if (!initialized) {
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        // After the first vertex both ends have the same hue and areInCyclicOrder would reject
        // every other one; uncut lets the second vertex through to split the full circle.
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

Vec3 bisectToLimit(double y, double targetHue) {
    auto [left, right] = bisectToSegment(y, targetHue);
    double leftHue = hueOf(left);
    for (int axis = 0; axis < 3; ++axis) {
        if (left[axis] == right[axis]) continue;
        int lPlane, rPlane;
        if (left[axis] < right[axis]) {
            // Plane p sits at channel value p + 0.5, so rounding outwards encloses the segment:
            // ends at 10.2 and 20.7 give planes 9 and 21, and the first cut is plane 15, at 15.5.
            lPlane = static_cast<int>(std::floor(trueDelinearized(left[axis]) - 0.5));
            rPlane = static_cast<int>(std::ceil(trueDelinearized(right[axis]) - 0.5));
        } else {
            lPlane = static_cast<int>(std::ceil(trueDelinearized(left[axis]) - 0.5));
            rPlane = static_cast<int>(std::floor(trueDelinearized(right[axis]) - 0.5));
        }
        // The planes range from -1 to 255 at most, and eight halvings bring that span of 256 down
        // to 1.
        for (int i = 0; i < 8; ++i) {
            if (std::abs(rPlane - lPlane) <= 1) break;
            const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
            const double coordinate = tables().criticalPlanes[static_cast<std::size_t>(std::clamp(mPlane, 0, 254))];
            const Vec3 mid = setCoordinate(left, coordinate, right, axis);
            const double midHue = hueOf(mid);
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    // Both ends have the same luminance, so their midpoint keeps it too.
    return {(left[0] + right[0]) / 2.0, (left[1] + right[1]) / 2.0, (left[2] + right[2]) / 2.0};
}

double inverseChromaticAdaptation(double adapted) {
    const double adaptedAbs = std::abs(adapted);
    // Inverts chromaticAdaptation. Beyond 400 the denominator turns negative, and max makes the
    // base 0 so that pow never gets a negative one.
    const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// 0 when Newton's steps on J leave the gamut (0 is never a valid answer:
// an opaque colour has alpha 0xFF).
Argb findResultByJ(double hueRadians, double chroma, double y) {
    double j = std::sqrt(y) * 11.0;
    const ViewingConditions& vc = ViewingConditions::standard();
    const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 scaled{inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                          inverseChromaticAdaptation(bA)};
        const Vec3 linrgb = matrixMultiply(scaled, tables().linrgbFromScaledDiscount);
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) return 0;
        const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
        if (fnj <= 0) return 0;
        // The upper limit is tested only on the accepted round, since an earlier guess may
        // overshoot 100 and still come back. The last round is accepted whatever its remaining
        // error.
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) return 0;
            return argbFromLinrgb(linrgb);
        }
        // Newton step that takes luminance to grow with the square of J, so its slope is 2 * fnj /
        // j. With j = 50, fnj = 25 and y = 16 the next j is 50 - 9 * 50 / 50 = 41.
        j = j - (fnj - y) * j / (2.0 * fnj);
    }
    return 0;
}

}  // namespace

Argb solveToArgb(double hueDegrees, double chroma, double lstar) {
    // Without chroma the hue means nothing, and the ends of the tone range hold only black or
    // white, so a grey answers these. It also keeps y strictly between 0 and 100, where
    // bisectToSegment finds vertices.
    if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) return argbFromLstar(lstar);
    const double hueRadians = sanitizeDegrees(hueDegrees) / 180.0 * std::numbers::pi;
    const double y = yFromLstar(lstar);
    const Argb exact = findResultByJ(hueRadians, chroma, y);
    if (exact != 0) return exact;
    // Chroma is not passed on: the edge of the gamut is the answer when the requested chroma lies
    // outside it.
    return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

// Hue, chroma and tone are measured from the finished 8-bit colour, so after a solve they report
// what was reached, not what was asked.
Hct::Hct(Argb argb) : _argb(argb) {
    const Cam16 cam = Cam16::fromArgb(argb);
    _hue = cam.hue;
    _chroma = cam.chroma;
    _tone = lstarFromArgb(argb);
}

}  // namespace bramet::color
