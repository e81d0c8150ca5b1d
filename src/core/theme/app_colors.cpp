/*
 * Derives a background and foreground colour pair from a palette index, brightness and style. A
 * base colour supplies hue and saturation through hslFromArgb, a table supplies the two lightness
 * values, and argbFromHsl turns each combination back into ARGB. The base colours and the tables
 * are matched by position, so their order must change together.
 */
#include "core/theme/app_colors.hpp"

#include <algorithm>
#include <cmath>

namespace bramet {

using color::Argb;

namespace {

using LightnessPairs = std::array<std::pair<double, double>, 12>;

// Each pair holds the background lightness first, then the foreground's, at the same index as its
// colour in baseColors. Dark themes put a light foreground on a dark background, light themes the
// reverse.
const LightnessPairs& pairsFor(TagColorStyle style, Brightness brightness) {
    static const LightnessPairs kVividDark{{{0.22, 0.83}, {0.22, 0.82}, {0.22, 0.8}, {0.22, 0.78}, {0.22, 0.78},
                                            {0.22, 0.81}, {0.2, 0.91}, {0.18, 0.86}, {0.22, 0.83}, {0.2, 0.89},
                                            {0.21, 0.93}, {0.22, 0.89}}};
    static const LightnessPairs kVividLight{{{0.82, 0.21}, {0.82, 0.22}, {0.82, 0.24}, {0.82, 0.28}, {0.82, 0.28},
                                             {0.82, 0.22}, {0.82, 0.18}, {0.82, 0.17}, {0.82, 0.21}, {0.82, 0.19},
                                             {0.82, 0.19}, {0.82, 0.2}}};
    static const LightnessPairs kPastelDark{{{0.15, 0.76}, {0.15, 0.76}, {0.15, 0.74}, {0.15, 0.74}, {0.15, 0.73},
                                             {0.15, 0.7}, {0.15, 0.7}, {0.15, 0.7}, {0.15, 0.7}, {0.15, 0.7},
                                             {0.15, 0.7}, {0.15, 0.7}}};
    static const LightnessPairs kPastelLight{{{0.9, 0.28}, {0.9, 0.29}, {0.9, 0.3}, {0.9, 0.3}, {0.9, 0.3},
                                              {0.9, 0.27}, {0.9, 0.19}, {0.9, 0.18}, {0.9, 0.24}, {0.9, 0.2},
                                              {0.9, 0.2}, {0.9, 0.22}}};
    static const LightnessPairs kHighDark = [] {
        LightnessPairs pairs;
        pairs.fill({0.08, 0.92});
        return pairs;
    }();
    static const LightnessPairs kHighLight = [] {
        LightnessPairs pairs;
        pairs.fill({0.94, 0.08});
        return pairs;
    }();
    const bool dark = brightness == Brightness::dark;
    switch (style) {
        case TagColorStyle::vivid: return dark ? kVividDark : kVividLight;
        case TagColorStyle::highContrast: return dark ? kHighDark : kHighLight;
        // Pastel leaves the switch for the final return, which also catches a value outside the
        // named styles.
        case TagColorStyle::pastel: break;
    }
    return dark ? kPastelDark : kPastelLight;
}

}  // namespace

// Alpha is ignored. For 0xFF2196F3 blue is the largest channel, so the hue is 60 * ((33 - 150) /
// 210 + 4), about 206.6, with saturation near 0.897 and lightness near 0.541.
Hsl hslFromArgb(Argb argb) {
    const double r = color::redFromArgb(argb) / 255.0;
    const double g = color::greenFromArgb(argb) / 255.0;
    const double b = color::blueFromArgb(argb) / 255.0;
    const double maxC = std::max({r, g, b});
    const double minC = std::min({r, g, b});
    const double chroma = maxC - minC;
    const double lightness = (maxC + minC) / 2.0;
    double hue = 0;
    // Greys have no chroma to divide by and keep hue 0.
    if (chroma > 0) {
        if (maxC == r) {
            hue = 60.0 * std::fmod((g - b) / chroma, 6.0);
        } else if (maxC == g) {
            hue = 60.0 * ((b - r) / chroma + 2.0);
        } else {
            hue = 60.0 * ((r - g) / chroma + 4.0);
        }
        // fmod keeps the sign of its first operand, so reds with more blue than green come out
        // negative: 0xFFE91E63 gives about -20.4, which becomes 339.6.
        if (hue < 0) hue += 360.0;
    }
    // Pure black and pure white would make the divisor zero.
    const double saturation = (lightness == 0 || lightness == 1) ? 0.0 : chroma / (1.0 - std::abs(2.0 * lightness - 1.0));
    return {hue, std::clamp(saturation, 0.0, 1.0), lightness};
}

// Expects a hue in degrees from 0 to 360. The 60-degree sector decides which channel gets the full
// chroma and which the middle value x; m then lifts all three to the wanted lightness. Hue 206.6,
// saturation 0.897 and lightness 0.22 fall in the fourth sector and give red 6, green 62, blue
// 106.
Argb argbFromHsl(const Hsl& hsl) {
    const double chroma = (1.0 - std::abs(2.0 * hsl.lightness - 1.0)) * hsl.saturation;
    const double h = hsl.hue / 60.0;
    const double x = chroma * (1.0 - std::abs(std::fmod(h, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    if (h < 1) {
        r = chroma, g = x;
    } else if (h < 2) {
        r = x, g = chroma;
    } else if (h < 3) {
        g = chroma, b = x;
    } else if (h < 4) {
        g = x, b = chroma;
    } else if (h < 5) {
        r = x, b = chroma;
    } else {
        r = chroma, b = x;
    }
    const double m = hsl.lightness - chroma / 2.0;
    // The clamp absorbs rounding errors that would push a channel slightly outside 0 to 1.
    auto channel = [m](double v) { return static_cast<int>(std::lround(std::clamp(v + m, 0.0, 1.0) * 255.0)); };
    return color::argbFromRgb(channel(r), channel(g), channel(b));
}

const std::array<Argb, 12>& AppColors::baseColors() {
    static constexpr std::array<Argb, 12> kBase{0xFFF44336, 0xFFE91E63, 0xFF9C27B0, 0xFF673AB7,
                                                0xFF3F51B5, 0xFF2196F3, 0xFF00BCD4, 0xFF009688,
                                                0xFF4CAF50, 0xFFCDDC39, 0xFFFFC107, 0xFFFF9800};
    return kBase;
}

PaletteColors AppColors::getPaletteColors(int index, Brightness brightness, bool ink, TagColorStyle style) {
    // Ink ignores index and style and uses plain black and white.
    if (ink) {
        return brightness == Brightness::dark ? PaletteColors{0xFF000000, 0xFFFFFFFF}
                                              : PaletteColors{0xFFFFFFFF, 0xFF000000};
    }
    // The remainder of a negative int is negative in C++, so 12 is added before the second one: -1
    // gives 11, and 12 gives 0. Any index is therefore valid for both arrays.
    const int wrapped = ((index % 12) + 12) % 12;
    const Hsl base = hslFromArgb(baseColors()[static_cast<std::size_t>(wrapped)]);
    const auto [background, foreground] = pairsFor(style, brightness)[static_cast<std::size_t>(wrapped)];
    return {argbFromHsl({base.hue, base.saturation, background}), argbFromHsl({base.hue, base.saturation, foreground})};
}

}  // namespace bramet
