#pragma once

// The app's messages in the scope. They start in the desktop's language (so
// the first frame never waits); the appearance controller moves them to the
// app setting's language once the settings are read.

#include "core/providers/provider_scope.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

extern const Provider<AppMessages> appLocalizationsProvider;
// The same provider under the name the app root first used.
inline const Provider<AppMessages>& appMessagesProvider = appLocalizationsProvider;

}  // namespace bramet
