/*
 * Creates the app's messages from the desktop languages alone, with no app setting yet.
 */
#include "l10n/app_messages_provider.hpp"

#include "l10n/app_locale.hpp"

namespace bramet {

const Provider<AppMessages> appLocalizationsProvider{"appLocalizations", [](ProviderScope&) {
    return std::make_shared<AppMessages>(resolveAppLocale(std::nullopt, systemLanguageNames()));
}};

}  // namespace bramet
