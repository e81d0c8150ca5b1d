/*
 * Defines how the theme's shared objects are made. The accent and contrast readers are built on
 * the platform channels taken from the scope, while the theme data comes out of the controller
 * instead of being made apart, so painters see what apply() sets.
 */
#include "core/theme/theme_providers.hpp"

#include <gdkmm/screen.h>

#include "core/platform/platform_channels.hpp"

namespace bramet {

const Provider<SystemAppearance> systemAppearanceProvider{
    "systemAppearance", [](ProviderScope&) { return std::make_shared<SystemAppearance>(); }};

const Provider<SystemAccentColor> systemAccentColorProvider{"systemAccentColor", [](ProviderScope& scope) {
    return std::make_shared<SystemAccentColor>(scope.get(platformChannelsProvider));
}};

const Provider<SystemContrastNotifier> systemContrastLevelProvider{"systemContrastLevel", [](ProviderScope& scope) {
    return std::make_shared<SystemContrastNotifier>(scope.get(platformChannelsProvider));
}};

const Provider<ThemeController> themeControllerProvider{"themeController", [](ProviderScope&) {
    // The controller's constructor attaches its CSS provider to this screen, so the display has to
    // be open by then.
    return std::make_shared<ThemeController>(Gdk::Screen::get_default());
}};

const Provider<ThemeDataHolder> themeDataProvider{"themeData", [](ProviderScope& scope) {
    // The controller's own holder, kept alive by the controller's entry.
    std::shared_ptr<ThemeController> controller = scope.share(themeControllerProvider);
    // This aliasing pointer addresses the member but counts as an owner of the controller, so the
    // holder can't be left dangling.
    return std::shared_ptr<ThemeDataHolder>(controller, &controller->themeData());
}};


const Provider<LogoPictures> logoPicturesProvider{
    "logoPictures", [](ProviderScope&) { return std::make_shared<LogoPictures>(LogoPictures::defaultKeptIn()); }};

}  // namespace bramet
