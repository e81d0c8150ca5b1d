/*
 * Converts between a hue in degrees and an opaque, fully saturated colour, and tells whether a
 * colour is one of the presets. Channels are rounded to 8 bits, so a hue may not survive the round
 * trip exactly.
 */
#include "features/annotations/domain/ink_colors.hpp"

#include <algorithm>
#include <cmath>

namespace bramet::ink_colors {

bool isPreset(std::uint32_t color) { return std::find(kPresets.begin(), kPresets.end(), color) != kPresets.end(); }

std::uint32_t colorOfHue(double hue) {
    hue = std::clamp(hue, 0.0, 360.0);
    // Splits the circle into six sectors; fmod sends 360 back to sector 0. Hue 90 gives h = 1.5
    // and x = 0.5, so the result is 0xFF80FF00.
    const double h = std::fmod(hue, 360.0) / 60.0;
    const double x = 1 - std::abs(std::fmod(h, 2.0) - 1);
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
        case 0: r = 1, g = x; break;
        case 1: r = x, g = 1; break;
        case 2: g = 1, b = x; break;
        case 3: g = x, b = 1; break;
        case 4: r = x, b = 1; break;
        default: r = 1, b = x; break;
    }
    const auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
    return 0xFF000000 | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

double hueOf(std::uint32_t color) {
    const double r = ((color >> 16) & 0xFF) / 255.0, g = ((color >> 8) & 0xFF) / 255.0, b = (color & 0xFF) / 255.0;
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    const double d = max - min;
    // Greys have no hue; returning 0 also avoids dividing by zero below.
    if (d == 0) return 0;
    double h = 0;
    if (max == r) {
        h = std::fmod((g - b) / d, 6.0);
    } else if (max == g) {
        h = (b - r) / d + 2;
    } else {
        h = (r - g) / d + 4;
    }
    h *= 60;
    // Reds leaning to blue come out negative: 0xFFFF0080 gives about -30, returned as about 330.
    return h < 0 ? h + 360 : h;
}

}  // namespace bramet::ink_colors
