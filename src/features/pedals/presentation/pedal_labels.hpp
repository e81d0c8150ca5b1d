#pragma once

// What the pedal screens call keys and actions: a bound key is always shown
// by a name (a key, a game-pad button or a MIDI trigger with its channel),
// never as a raw number. The localizations only tell the language. Main
// thread only (the localizations are).

#include <cstdint>
#include <string>

#include "features/settings/domain/pedal_bindings.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

std::string pedalKeyLabel(const AppLocalizations& l10n, std::int64_t keyId);
std::string pedalActionLabel(const AppLocalizations& l10n, PedalAction action);
std::string pedalActionDescription(const AppLocalizations& l10n, PedalAction action);

}  // namespace bramet
