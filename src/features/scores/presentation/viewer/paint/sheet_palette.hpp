#pragma once

// The colours of the sheet's roles, read at paint time. Until the app theme
// gives its scheme, light and dark stand-ins close to the default palette.
// Plain value; any thread.

#include <array>
#include <cstddef>

#include "features/scores/presentation/viewer/layout/display_list.hpp"

namespace bramet {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Rgba&) const = default;
};

struct SheetPalette {
    std::array<Rgba, 12> colors{};
    FontFamilies families;

    const Rgba& operator[](ColorRole role) const { return colors[static_cast<std::size_t>(role)]; }
    Rgba& operator[](ColorRole role) { return colors[static_cast<std::size_t>(role)]; }

    static SheetPalette light();
    static SheetPalette dark();
    bool operator==(const SheetPalette&) const = default;
};

}  // namespace bramet
