#pragma once

// What the app settings make of the app's look and language. While the
// settings load or failed to load, the app follows the system, uses Atkinson
// Hyperlegible Next and the bramet palette. Pure: no GTK.

#include <string>
#include <vector>

#include "core/providers/async_value.hpp"
#include "core/theme/theme_selection.hpp"
#include "features/settings/domain/app_settings.hpp"

namespace bramet {

struct MainAppLook {
    // The settings' four choices over the desktop's readings.
    AppearanceInputs appearance;
    std::string locale = "en";  // "en", "es" or "it"

    friend bool operator==(const MainAppLook&, const MainAppLook&) = default;
};

// `desktop` carries the desktop's readings (dark, accent, contrast); its
// four choices are replaced by the settings' (or the defaults).
MainAppLook resolveMainAppLook(const AsyncValue<AppSettings>& settings, const AppearanceInputs& desktop,
                               const std::vector<std::string>& systemLanguages);

}  // namespace bramet
