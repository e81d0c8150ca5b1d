#pragma once

// Messages of the setlist screens: a snack bar over any open sheet, and the
// failure of a user action shown as "Error: " and the sentence for its kind
// (its own text goes to the log). Main thread only.

#include <chrono>
#include <exception>
#include <string>

#include "core/providers/provider_scope.hpp"

namespace bramet {

class AppLocalizations;

void showSetlistMessage(ProviderScope& scope, const std::string& text,
                        std::chrono::milliseconds duration = std::chrono::seconds(2));
void showSetlistError(ProviderScope& scope, const std::exception_ptr& error);
// For a failure already said in the user's language (a refused generation).
void showSetlistError(ProviderScope& scope, const std::string& sentence);
// The sentence for a failure, its own text logged: for paths that carry the
// failure on as text to a showSetlistError.
std::string setlistFailureSentence(ProviderScope& scope, const std::exception_ptr& error);
// "Error: " and the sentence for the error's kind, for a screen's own label.
std::string setlistErrorText(ProviderScope& scope, const std::exception_ptr& error);
// "Error: " in the current language (Spanish keeps the English word).
std::string errorPrefix(const AppLocalizations& l10n);

}  // namespace bramet
