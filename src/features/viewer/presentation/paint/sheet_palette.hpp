#pragma once

// The colours of the sheet's roles, read at paint time. Until the app theme
// gives its scheme, light and dark stand-ins close to the default palette.
// Plain value; any thread.

#include <array>
#include <cstddef>

#include "core/theme/app_theme.hpp"
#include "features/viewer/presentation/layout/display_list.hpp"

namespace bramet {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Rgba&) const = default;
};

struct SheetPalette {
    std::array<Rgba, kSchemeRoleCount> colors{};
    // The twelve-colour palette: (fill, text) per index, for keys and tags.
    std::array<Rgba, 12> keyFills{}, keyTexts{}, tagFills{}, tagTexts{};
    FontFamilies families;

    const Rgba& operator[](ColorRole role) const { return colors[static_cast<std::size_t>(role)]; }
    Rgba& operator[](ColorRole role) { return colors[static_cast<std::size_t>(role)]; }
    // The colour of an ink, its swatch included.
    const Rgba& of(const Ink& ink) const;

    static SheetPalette light();
    static SheetPalette dark();
    bool operator==(const SheetPalette&) const = default;
};

// Fills the key and tag swatches for a brightness (ink: black and white).
void fillSwatches(SheetPalette& palette, Brightness brightness, bool ink);

}  // namespace bramet
