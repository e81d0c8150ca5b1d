#pragma once

// A theme as GTK CSS: one named colour per Material role ("@on_surface",
// "@surface_container_high", "@divider"), the font family, the type-scale
// classes (".title-medium") and, in the ink style, the outlines of the
// ".ink-outline" class that cards, sheets, pills and islands carry. Pure
// text; any thread.

#include <string>

#include "core/theme/app_theme.hpp"

namespace bramet {

class ThemeCss {
public:
    static std::string render(const ThemeData& theme);

    // "#rrggbb", or "rgba(r,g,b,a)" for a colour that is not opaque.
    static std::string cssColor(color::Argb argb);
};

}  // namespace bramet
