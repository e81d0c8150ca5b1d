#pragma once

// How the song sheet reads in a theme: the ink flag and the width of the bar
// beside chorus sections, and the small labels drawn on the sheet. Pure
// values; any thread.

#include <optional>

#include "core/theme/color/color_role.hpp"

namespace bramet {

struct ThemeData;

// A small label's look: fill (none in the ink style), outline and text colour.
struct LabelDecoration {
    std::optional<color::Argb> fill;
    std::optional<color::Argb> borderColor;
    double borderWidth = 0;
    double radius = 0;
    color::Argb textColor = 0xFF000000;
};

// An outline a caller may give for labels outside the ink style.
struct LabelBorder {
    color::Argb color;
    double width;
};

struct ReadingStyle {
    bool ink = false;
    double chorusBarWidth = 4.0;

    bool operator==(const ReadingStyle&) const = default;

    // The theme's style (every ThemeData carries one).
    static const ReadingStyle& of(const ThemeData& theme);

    ReadingStyle copyWith(bool inkFlag) const { return {inkFlag, chorusBarWidth}; }

    // The left indent of chorus lines beside the bar.
    double chorusIndent() const { return chorusBarWidth + 12.0; }

    color::Argb chorusBarColor(const color::ColorScheme& scheme) const;

    LabelDecoration label(const color::ColorScheme& scheme, color::Argb background, color::Argb foreground,
                          double radius, std::optional<LabelBorder> border = std::nullopt) const;

    // Theme animations: the width moves linearly, the flag flips at halfway.
    static ReadingStyle lerp(const ReadingStyle& a, const ReadingStyle& b, double t);
};

// The logo's accent in a theme: the colour that replaces the logo's own blue.
struct LogoColors {
    static constexpr color::Argb kLogoBlue = 0xFF7FB0FF;
    static constexpr color::Argb kBrametSeed = 0xFFAACBFF;

    color::Argb accent = kLogoBlue;
    bool operator==(const LogoColors&) const = default;

    // The seed's hue with the chroma and tone of the logo's blue; the
    // bramet seed keeps the blue itself.
    static LogoColors fromSeed(color::Argb seed);
    static LogoColors lerp(const LogoColors& a, const LogoColors& b, double t);
};

}  // namespace bramet
