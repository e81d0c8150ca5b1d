/*
 * Computes where every cover shape is drawn from the cover's width, the entrance value and the
 * pulse. Each shape maps the shared entrance value onto its own time window, eases it and uses the
 * result as the share of its path already travelled. The confetti come from a seeded generator,
 * are built once on first use and are then read by index, which sets both their stagger and their
 * breathing phase. Nothing else is kept between calls, so equal arguments give equal shapes.
 */
#include "features/whats_new/domain/release_cover_geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace bramet {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A cubic Bézier easing through (0,0), (x1,y1), (x2,y2), (1,1): solve x(s) = t
// by bisection (monotone in s), then give y(s).
double cubicBezier(double x1, double y1, double x2, double y2, double t) {
    // The ends are returned exactly, so no bisection error can leave a shape slightly off its
    // resting place.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    auto coord = [](double a, double b, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    double lo = 0, hi = 1, s = t;
    // Forty halvings narrow s to about 1e-12, far below a pixel.
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (coord(x1, x2, s) < t) lo = s;
        else hi = s;
    }
    // y is not clamped: with y2 = 1.275, easeOutBack rises above 1 before it settles there.
    return coord(y1, y2, s);
}

// Maps value linearly from a..b to 0..1 and holds the ends; a and b must differ. In the arch's
// window of 0.1 to 0.65, an entrance of 0.375 gives 0.5.
double progress(double value, double a, double b) { return std::clamp((value - a) / (b - a), 0.0, 1.0); }

struct BigShape {
    CoverShapeKind kind;
    int color;
    double size;
    // Horizontal place: from the left edge, or from the right edge when fromRight.
    double side;
    bool fromRight;
    double top;
    double dx, dy;  // entry offset
    double start, end;
};

// The windows overlap, and the last of them closes at 0.70, so all four shapes are at rest for the
// remainder of the entrance.
constexpr std::array<BigShape, 4> kBigShapes{{
    {CoverShapeKind::circle, 0, 120, -30, false, 40, -80, 0, 0.0, 0.55},
    {CoverShapeKind::arch, 1, 90, 22, true, 150, 0, 90, 0.1, 0.65},
    {CoverShapeKind::pill, 2, 150, -20, false, 250, -90, 0, 0.15, 0.70},
    {CoverShapeKind::quarter, 3, 90, 2, true, -20, 0, -80, 0.05, 0.60},
}};

}  // namespace

namespace cover_curves {
double easeInOut(double t) { return cubicBezier(0.42, 0, 0.58, 1, t); }
double easeOutCubic(double t) { return cubicBezier(0.215, 0.61, 0.355, 1, t); }
double easeOutBack(double t) { return cubicBezier(0.175, 0.885, 0.32, 1.275, t); }
}  // namespace cover_curves

double shapeWidth(CoverShapeKind, double b) { return b; }

double shapeHeight(CoverShapeKind kind, double b) {
    switch (kind) {
        case CoverShapeKind::arch: return 1.53 * b;
        case CoverShapeKind::pill: return 0.36 * b;
        default: return b;
    }
}

std::vector<ConfettiBit> makeConfettiBits(unsigned seed, int candidates, int most) {
    // The raw 32-bit output scaled by hand: the same reals with every standard library.
    std::mt19937 engine(seed);
    // Dividing by 2^32 gives a value from 0 up to, but not including, 1.
    auto next = [&engine] { return static_cast<double>(engine()) / 4294967296.0; };
    std::vector<ConfettiBit> bits;
    for (int i = 0; i < candidates && static_cast<int>(bits.size()) < most; ++i) {
        // All four draws come before the rejection test, so a rejected candidate uses up as many
        // numbers as a kept one. Changing the order or number of draws changes every bit a seed
        // gives.
        const double x0 = next() * 300 + 50;
        const double y = next() * 230 + 35;
        const double size = next() * 12 + 10;
        const double angle = next() * kPi;
        // Keep the middle (where the version stands) and the corners of the big shapes clear.
        const bool rejected = (x0 > 95 && x0 < 300 && y > 75 && y < 235) || (x0 > 270 && y > 130) ||
                              (x0 < 110 && y < 175) || (x0 < 150 && y > 225) || (x0 > 300 && y < 80);
        if (rejected) continue;
        static constexpr std::array<CoverShapeKind, 4> kKinds{CoverShapeKind::circle, CoverShapeKind::arch,
                                                               CoverShapeKind::pill, CoverShapeKind::quarter};
        // Colour and kind follow the candidate index, not the number of bits kept, so a rejection
        // leaves a gap in the cycle: i = 2 gives colour 3 and a pill. x0 is stored as a fraction,
        // which releaseCoverShapes multiplies by the real width, while y stays in pixels.
        bits.push_back({angle, (3 * i + 1) % 4, kKinds[i % 4], size, x0 / 412, y});
    }
    return bits;
}

const std::vector<ConfettiBit>& confettiBits() {
    static const std::vector<ConfettiBit> bits = makeConfettiBits(3);
    return bits;
}

std::vector<PlacedShape> releaseCoverShapes(double width, double entrance, double pulse) {
    using namespace cover_curves;
    std::vector<PlacedShape> out;
    out.reserve(16);
    for (const BigShape& s : kBigShapes) {
        const double c = easeOutCubic(progress(entrance, s.start, s.end));
        const double w = shapeWidth(s.kind, s.size);
        // With fromRight, side is the gap between the shape's right edge and the cover's: the arch
        // on a 400 px cover gets 400 - 22 - 90 = 288.
        const double left = s.fromRight ? width - s.side - w : s.side;
        // The entry offset shrinks to nothing as c reaches 1, and the same c serves as the
        // opacity, so a shape fades in while it glides.
        out.push_back({s.kind, s.color, s.size, left + s.dx * (1 - c), s.top + s.dy * (1 - c), 0, 1, c});
    }
    const auto& bits = confettiBits();
    const double n = static_cast<double>(bits.size());
    const double ox = width / 2, oy = 135;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        const ConfettiBit& bit = bits[i];
        // Each bit starts 0.015 after the one before. With twelve bits the last window runs from
        // 0.415 to 0.965, still inside the entrance; many more bits would not finish their flight.
        const double start = 0.25 + 0.015 * static_cast<double>(i);
        const double end = start + 0.55;
        const double travel = easeOutBack(progress(entrance, start, end));
        const double tx = bit.x * width, ty = bit.y;
        const double bx = ox + (tx - ox) * travel, by = oy + (ty - oy) * travel;
        const double opacity = progress(entrance, start, start + 0.1);
        // The eased ramp holds the breathing at zero until 0.2 into the bit's window, then lets it
        // grow to full strength. A pulse of 0 and of 1 give the same sine, so a repeating pulse
        // shows no jump, and i / n spreads the phases evenly over the bits.
        const double breathing =
            easeInOut(progress(entrance, start + 0.2, end)) * std::sin(2 * kPi * (pulse + static_cast<double>(i) / n));
        const double length = std::hypot(tx - ox, ty - oy);
        // Unit vector from the middle to the bit's resting place; a bit resting exactly in the
        // middle gets a zero vector instead of a division by zero.
        const double ux = length > 0 ? (tx - ox) / length : 0, uy = length > 0 ? (ty - oy) / length : 0;
        // One breathing value drives three effects at once: up to 8 px along the flight line, 0.5
        // radians of turn and a fifth of the scale. The extra full turn unwinds as travel reaches
        // 1.
        out.push_back({bit.kind, bit.color, bit.size, bx + ux * breathing * 8, by + uy * breathing * 8,
                       bit.angle + (1 - travel) * 2 * kPi + breathing * 0.5, 1 + 0.2 * breathing, opacity});
    }
    return out;
}

}  // namespace bramet
