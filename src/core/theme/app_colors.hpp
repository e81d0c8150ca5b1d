#pragma once

// The twelve-colour palette of tags, keys and coloured icons: a background
// and a foreground per index, by style and brightness. Pure; any thread.

#include <array>
#include <string_view>
#include <utility>

#include "core/theme/app_theme.hpp"
#include "core/utils/enum_names.hpp"

namespace bramet {

enum class TagColorStyle { vivid, pastel, highContrast };

template <>
struct EnumNames<TagColorStyle> {
    static constexpr std::string_view typeName = "TagColorStyle";
    static constexpr TagColorStyle fallback = TagColorStyle::pastel;
    static constexpr std::array<std::string_view, 3> names{"vivid", "pastel", "highContrast"};
};

// (background, foreground)
using PaletteColors = std::pair<color::Argb, color::Argb>;

class AppColors {
public:
    // The twelve base colours (Material 500 shades), red to orange.
    static const std::array<color::Argb, 12>& baseColors();

    // Any index wraps into 0-11 (-1 is 11). The ink style ignores index and
    // style: white on black in dark, black on white in light.
    static PaletteColors getPaletteColors(int index, Brightness brightness, bool ink,
                                          TagColorStyle style = TagColorStyle::pastel);

    // The same pair, for musical keys (pitch class 0-11) and tag colours.
    static PaletteColors pitchClassColors(int index, Brightness brightness, bool ink = false,
                                          TagColorStyle style = TagColorStyle::pastel) {
        return getPaletteColors(index, brightness, ink, style);
    }
};

// HSL (hue in degrees, saturation and lightness 0..1) of an opaque colour, and back.
struct Hsl {
    double hue, saturation, lightness;
};
Hsl hslFromArgb(color::Argb argb);
color::Argb argbFromHsl(const Hsl& hsl);

}  // namespace bramet
