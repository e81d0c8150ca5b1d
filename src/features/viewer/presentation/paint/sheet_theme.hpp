#pragma once

// The sheet's colours, fonts and reading style taken from the app theme.
// Pure; any thread.

#include "core/theme/app_theme.hpp"
#include "features/viewer/presentation/layout/sheet_scope.hpp"
#include "features/viewer/presentation/paint/sheet_palette.hpp"

namespace bramet {

SheetPalette sheetPaletteOf(const ThemeData& theme);

// The scope's reading style (ink flag, chorus bar) from the theme; the rest kept.
SheetScope withReadingStyle(SheetScope scope, const ThemeData& theme);

}  // namespace bramet
