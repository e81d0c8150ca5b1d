#pragma once

// Messages of the setlist screens: a snack bar over any open sheet, and the
// failure of a user action shown as "Error: " and its text (and logged).
// Main thread only.

#include <chrono>
#include <exception>
#include <string>

#include "core/providers/provider_scope.hpp"

namespace bramet {

class AppLocalizations;

void showSetlistMessage(ProviderScope& scope, const std::string& text,
                        std::chrono::milliseconds duration = std::chrono::seconds(2));
void showSetlistError(ProviderScope& scope, const std::string& errorText);
// "Error: " in the current language (Spanish keeps the English word).
std::string errorPrefix(const AppLocalizations& l10n);

}  // namespace bramet
