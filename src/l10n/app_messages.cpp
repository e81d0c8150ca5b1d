/*
 * Swaps the shared message set when the language changes and gives access to the current one.
 */
#include "l10n/app_messages.hpp"

namespace bramet {

AppMessages::AppMessages(std::string_view locale) : _holder(lookupAppLocalizations(locale)) {}

bool AppMessages::setLocale(std::string_view locale) {
    if (canonicalLanguageCode(locale) == _holder.get()->localeName()) return false;
    // An unsupported locale throws before the holder is touched.
    return _holder.set(lookupAppLocalizations(locale));
}

const AppLocalizations& AppLocalizations::of(const AppMessages& messages) { return messages.current(); }

}  // namespace bramet
