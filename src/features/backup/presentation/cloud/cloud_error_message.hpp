#pragma once

// The sentence a person sees for a Drive failure: chosen by its kind, with
// its code in parentheses for support. The developer message never shows.

#include <string>

namespace bramet {

class AppLocalizations;
class CloudBackupError;

std::string cloudErrorMessage(const CloudBackupError& error, const AppLocalizations& l10n);

}  // namespace bramet
