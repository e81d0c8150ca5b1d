#include "app/presentation/main_app_look.hpp"

#include "l10n/app_locale.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

MainAppLook resolveMainAppLook(const AsyncValue<AppSettings>& settings, const AppearanceInputs& desktop,
                               const std::vector<std::string>& systemLanguages) {
    MainAppLook look;
    look.appearance = desktop;
    look.appearance.mode = AppThemeMode::system;
    look.appearance.contrast = AppContrastMode::system;
    look.appearance.font = AppFontFamily::atkinsonHyperlegible;
    look.appearance.palette = AppColorPalette::bramet;
    std::optional<std::string> language;
    // Loading and failed keep the defaults, even over earlier data.
    if (settings.hasData() && settings.value()) {
        const AppSettings& s = *settings.value();
        look.appearance.mode = s.themeMode;
        look.appearance.contrast = s.contrastMode;
        look.appearance.font = s.fontFamily;
        look.appearance.palette = s.colorPalette;
        language = s.localeCode;
    }
    // A chosen language the app does not speak gives English, not the system's.
    if (language && !language->empty() && !isSupported(*language)) {
        look.locale = "en";
    } else {
        look.locale = resolveAppLocale(language, systemLanguages);
    }
    return look;
}

}  // namespace bramet
