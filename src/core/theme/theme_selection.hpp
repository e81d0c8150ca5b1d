#pragma once

// From the appearance settings and the desktop's readings to the four themes
// of the root (light, dark and their high-contrast pair) and the one that
// shows. Pure; any thread.

#include <optional>

#include "core/domain/app_appearance.hpp"
#include "core/theme/app_theme.hpp"

namespace bramet {

struct AppearanceInputs {
    AppThemeMode mode = AppThemeMode::system;
    AppContrastMode contrast = AppContrastMode::system;
    AppFontFamily font = AppFontFamily::atkinsonHyperlegible;
    AppColorPalette palette = AppColorPalette::bramet;

    // Desktop readings.
    bool systemDark = false;
    bool systemHighContrast = false;          // a high-contrast GTK theme
    std::optional<color::Argb> systemAccent;  // none: not known
    std::optional<double> systemContrast;     // 0..1, none: not known
    bool operator==(const AppearanceInputs&) const = default;
};

struct ThemeSelection {
    ThemeInputs light, dark, highContrastLight, highContrastDark;
    bool useDark = false;
    bool useHighContrast = false;

    const ThemeInputs& active() const {
        if (useHighContrast) return useDark ? highContrastDark : highContrastLight;
        return useDark ? dark : light;
    }
};

color::Argb paletteSeed(AppColorPalette palette, std::optional<color::Argb> systemAccent);
std::optional<std::string> fontFamilyName(AppFontFamily font);
ThemeSelection selectThemes(const AppearanceInputs& inputs);

}  // namespace bramet
