#pragma once

// Outlines of shared components (sheets, cards, pills, badges, the bar, the
// island): in the ink style a 1.5-pixel on-surface line inside the edge, else
// what the caller would draw anyway. GTK widgets get the same through the
// ".ink-outline" CSS class. Pure; any thread.

#include <optional>

#include "core/theme/app_theme.hpp"

namespace bramet {

// A solid line of `width` drawn inside the shape's edge.
struct SurfaceSide {
    color::Argb color;
    double width;
    bool operator==(const SurfaceSide&) const = default;
};

class AppSurfaces {
public:
    static bool isInk(const ThemeData& theme) { return theme.readingStyle.ink; }

    // All four sides (a border) in the ink style; otherwise the fallback.
    static std::optional<SurfaceSide> border(const ThemeData& theme, std::optional<SurfaceSide> fallback = std::nullopt) {
        return inkSide(theme).has_value() ? inkSide(theme) : fallback;
    }
    // One side for shapes that take a side (stadiums, rounded cards).
    static std::optional<SurfaceSide> side(const ThemeData& theme, std::optional<SurfaceSide> fallback = std::nullopt) {
        return border(theme, fallback);
    }

private:
    static std::optional<SurfaceSide> inkSide(const ThemeData& theme) {
        if (!isInk(theme)) return std::nullopt;
        return SurfaceSide{theme[color::ColorRole::onSurface], AppTheme::kInkSideWidth};
    }
};

}  // namespace bramet
