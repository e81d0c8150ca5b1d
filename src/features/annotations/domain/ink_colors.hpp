#pragma once

// The colours of the ink tool bar: six presets and the hue bar's colours
// (full saturation and brightness). ARGB, opaque. Pure; any thread.

#include <array>
#include <cstdint>

namespace bramet::ink_colors {

inline constexpr std::array<std::uint32_t, 6> kPresets = {0xFF212121, 0xFFE53935, 0xFF1E88E5,
                                                          0xFF43A047, 0xFFFB8C00, 0xFF8E24AA};

// The hues 0, 60, ..., 360: red, yellow, green, cyan, blue, magenta, red.
inline constexpr std::array<std::uint32_t, 7> kRainbow = {0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF,
                                                          0xFF0000FF, 0xFFFF00FF, 0xFFFF0000};

bool isPreset(std::uint32_t color);
// The opaque colour of a hue (degrees, 0 to 360), each channel rounded.
std::uint32_t colorOfHue(double hue);
// The HSV hue of a colour, 0 to 360 (0 for greys).
double hueOf(std::uint32_t color);

}  // namespace bramet::ink_colors
