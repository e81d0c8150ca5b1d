/*
 * Settles which message set to load: a supported app setting wins, then the first supported
 * desktop name, then "en", so the result is a code lookupAppLocalizations accepts.
 */
#include "l10n/app_locale.hpp"

#include <glib.h>

#include "l10n/app_localizations.hpp"

namespace bramet {

std::string resolveAppLocale(const std::optional<std::string>& appLanguage,
                             const std::vector<std::string>& systemLanguages) {
    if (appLanguage && !appLanguage->empty() && isSupported(*appLanguage)) return canonicalLanguageCode(*appLanguage);
    for (const std::string& name : systemLanguages) {
        if (isSupported(name)) return canonicalLanguageCode(name);
    }
    return "en";
}

std::vector<std::string> systemLanguageNames() {
    std::vector<std::string> names;
    // GLib ends the list with a null pointer; an empty result leaves resolveAppLocale at its
    // English default.
    for (const gchar* const* name = g_get_language_names(); name && *name; ++name) {
        std::string_view text(*name);
        if (text == "C" || text == "POSIX") continue;
        names.emplace_back(text);
    }
    return names;
}

}  // namespace bramet
