/*
 * Turns the appearance settings and desktop readings into four theme inputs plus two flags. One
 * seed, ink flag and font family go into all four, which differ just in brightness and contrast
 * level; ThemeSelection::active() then picks one of them from the flags.
 */
#include "core/theme/theme_selection.hpp"

namespace bramet {

using color::Argb;

Argb paletteSeed(AppColorPalette palette, std::optional<Argb> systemAccent) {
    switch (palette) {
        // The accent's alpha is forced to opaque: 0x003366CC becomes 0xFF3366CC. An unknown accent
        // falls back to the bramet seed.
        case AppColorPalette::system: return systemAccent ? (*systemAccent | 0xFF000000u) : LogoColors::kBrametSeed;
        case AppColorPalette::lavender: return 0xFFB39DDB;
        case AppColorPalette::rose: return 0xFFF48FB1;
        case AppColorPalette::coral: return 0xFFFF8A65;
        case AppColorPalette::amber: return 0xFFFFCA28;
        case AppColorPalette::sage: return 0xFF81C784;
        case AppColorPalette::lagoon: return 0xFF4DB6AC;
        case AppColorPalette::bramet:
        // mono shares the bramet seed; what sets it apart is the ink flag from selectThemes.
        case AppColorPalette::mono: break;
    }
    return LogoColors::kBrametSeed;
}

std::optional<std::string> fontFamilyName(AppFontFamily font) {
    switch (font) {
        case AppFontFamily::atkinsonHyperlegible: return std::string(kAtkinsonFamily);
        case AppFontFamily::openDyslexic: return std::string(kOpenDyslexicFamily);
        case AppFontFamily::system: break;
    }
    return std::nullopt;
}

ThemeSelection selectThemes(const AppearanceInputs& in) {
    const Argb seed = paletteSeed(in.palette, in.systemAccent);
    const bool ink = in.palette == AppColorPalette::mono;
    const auto family = fontFamilyName(in.font);

    // The system mode keeps high at 1.0 and takes normal from the desktop: a reading of 0.3 gives
    // 0.3 and 1.0, none gives 0.0 and 1.0. An explicit mode sets both alike, so a high-contrast
    // desktop theme then selects a pair with the same level.
    double normal = 0.0;
    double high = 1.0;
    switch (in.contrast) {
        case AppContrastMode::standard: normal = high = 0.0; break;
        case AppContrastMode::medium: normal = high = 0.5; break;
        case AppContrastMode::highContrast: normal = high = 1.0; break;
        case AppContrastMode::system: normal = in.systemContrast.value_or(0.0); break;
    }

    ThemeSelection selection;
    selection.light = {Brightness::light, family, ink, seed, normal};
    selection.dark = {Brightness::dark, family, ink, seed, normal};
    selection.highContrastLight = {Brightness::light, family, ink, seed, high};
    selection.highContrastDark = {Brightness::dark, family, ink, seed, high};
    selection.useDark = in.mode == AppThemeMode::dark || (in.mode == AppThemeMode::system && in.systemDark);
    selection.useHighContrast = in.systemHighContrast;
    return selection;
}

}  // namespace bramet
