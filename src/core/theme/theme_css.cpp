#include "core/theme/theme_css.hpp"

#include <cstdio>

namespace bramet {

using color::Argb;
using color::ColorRole;

std::string ThemeCss::cssColor(Argb argb) {
    char text[48];
    if (color::isOpaque(argb)) {
        std::snprintf(text, sizeof text, "#%02x%02x%02x", color::redFromArgb(argb), color::greenFromArgb(argb),
                      color::blueFromArgb(argb));
    } else {
        std::snprintf(text, sizeof text, "rgba(%d,%d,%d,%.3f)", color::redFromArgb(argb), color::greenFromArgb(argb),
                      color::blueFromArgb(argb), color::alphaFromArgb(argb) / 255.0);
    }
    return text;
}

namespace {

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

std::string ThemeCss::render(const ThemeData& theme) {
    std::string css;
    css.reserve(6000);
    for (std::size_t i = 0; i < color::kColorRoleCount; ++i) {
        const auto role = static_cast<ColorRole>(i);
        css += "@define-color ";
        css += color::cssName(role);
        css += ' ';
        css += cssColor(theme.colorScheme[role]);
        css += ";\n";
    }
    css += "@define-color divider " + cssColor(theme.divider) + ";\n";
    css += "@define-color logo_accent " + cssColor(theme.logoColors.accent) + ";\n";

    // Font family and weight are inherited, so the top-level nodes carry them.
    css += "window, popover, tooltip, menu {\n";
    if (theme.textTheme.fontFamily) css += "  font-family: \"" + *theme.textTheme.fontFamily + "\";\n";
    if (theme.highContrast) css += "  font-weight: 500;\n";
    css += "}\n";
    css += "window.background, .bramet-page {\n  background-color: @surface;\n  color: @on_surface;\n}\n";

    for (std::size_t i = 0; i < kTextRoleCount; ++i) {
        const auto role = static_cast<TextRole>(i);
        const TextStyle& style = theme.textTheme[role];
        css += '.';
        css += cssClassName(role);
        css += " {\n  font-size: " + number(style.size) + "px;\n  font-weight: " + std::to_string(style.weight) +
               ";\n  letter-spacing: " + number(style.letterSpacing) + "px;\n}\n";
    }

    const SnackBarTheme& snack = theme.snackBar;
    css += ".snack-bar {\n  background-color: " + cssColor(snack.background) + ";\n  color: " +
           cssColor(snack.contentText) + ";\n  border-radius: " + number(snack.radius) + "px;\n}\n";
    css += ".snack-bar .snack-bar-action {\n  color: " + cssColor(snack.actionText) + ";\n}\n";
    css += ".snack-bar .snack-bar-close {\n  color: " + cssColor(snack.closeIcon) + ";\n}\n";
    css += "separator, .divider {\n  background-color: @divider;\n  color: @divider;\n}\n";

    // GTK 3 draws CSS borders in whole pixels: the 1.5 px ink side becomes 2 px
    // here (cairo painters draw the exact width from ThemeData).
    if (theme.ink.enabled) {
        css += ".ink-outline {\n  border: 2px solid @on_surface;\n  box-shadow: none;\n}\n";
        // Containers are the surface in ink, so a tonal fill would not show
        // which segment is chosen: it is filled with the primary colour.
        css += ".bramet-segmented > button:checked {\n  background-color: @primary;\n  color: @on_primary;\n}\n";
    } else {
        css += ".ink-outline {\n  border-width: 0;\n}\n";
    }
    return css;
}

}  // namespace bramet
