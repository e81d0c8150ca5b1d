/*
 * Turns the app theme into what the sheet is painted with. The role table copies each listed theme
 * colour into the palette, then the swatches are filled from the theme's brightness and ink flag,
 * and a theme font replaces the palette's text family. The reading style goes separately into a
 * layout scope.
 */
#include "features/viewer/presentation/paint/sheet_theme.hpp"

#include <utility>

namespace bramet {

namespace {

// Alpha sits in the top byte of the input but comes last in the result: 0xFF336699 gives 0.2, 0.4,
// 0.6 and alpha 1.0.
Rgba themeRgba(color::Argb argb) {
    return {((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
            ((argb >> 24) & 0xFF) / 255.0};
}

}  // namespace

SheetPalette sheetPaletteOf(const ThemeData& theme) {
    using R = color::ColorRole;
    static const std::pair<ColorRole, R> roles[] = {
        {ColorRole::primary, R::primary},
        {ColorRole::primaryContainer, R::primaryContainer},
        {ColorRole::onPrimaryContainer, R::onPrimaryContainer},
        {ColorRole::tertiary, R::tertiary},
        {ColorRole::tertiaryContainer, R::tertiaryContainer},
        {ColorRole::onTertiaryContainer, R::onTertiaryContainer},
        {ColorRole::surface, R::surface},
        {ColorRole::surfaceContainerHighest, R::surfaceContainerHighest},
        {ColorRole::onSurface, R::onSurface},
        {ColorRole::onSurfaceVariant, R::onSurfaceVariant},
        {ColorRole::outline, R::outline},
        {ColorRole::outlineVariant, R::outlineVariant},
        {ColorRole::secondaryContainer, R::secondaryContainer},
        {ColorRole::onSecondaryContainer, R::onSecondaryContainer},
        {ColorRole::surfaceContainerHigh, R::surfaceContainerHigh},
    };
    SheetPalette palette;
    for (auto [sheet, role] : roles) palette[sheet] = themeRgba(theme[role]);
    fillSwatches(palette, theme.inputs.brightness, theme.readingStyle.ink);
    // A theme without a font family leaves the palette's default text family in place.
    if (theme.textTheme.fontFamily) palette.families.text = *theme.textTheme.fontFamily;
    return palette;
}

// Works on its own copy, so the caller's scope stays as it was.
SheetScope withReadingStyle(SheetScope scope, const ThemeData& theme) {
    scope.ink = theme.readingStyle.ink;
    scope.chorusBarWidth = theme.readingStyle.chorusBarWidth;
    return scope;
}

}  // namespace bramet
