#pragma once

// The theme's holders in the app scope. The app root feeds the theme
// controller with the settings and the desktop's readings; screens and
// painters read themeDataProvider (the active ThemeData).

#include "core/providers/provider_scope.hpp"
#include "core/theme/app_logo.hpp"
#include "core/theme/platform/system_accent_color.hpp"
#include "core/theme/platform/system_appearance.hpp"
#include "core/theme/platform/system_contrast_notifier.hpp"
#include "core/theme/theme_controller.hpp"

namespace bramet {

extern const Provider<SystemAppearance> systemAppearanceProvider;
extern const Provider<SystemAccentColor> systemAccentColorProvider;
extern const Provider<SystemContrastNotifier> systemContrastLevelProvider;
extern const Provider<ThemeController> themeControllerProvider;
extern const Provider<ThemeDataHolder> themeDataProvider;
extern const Provider<LogoPictures> logoPicturesProvider;

}  // namespace bramet
