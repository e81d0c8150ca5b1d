#pragma once

// Tells the user when the app settings could not be read or saved, or a
// preference (a hint seen, a choice remembered) could not be stored: a message
// above any open sheet, in the app's language; a failed save offers Retry.
// Without it a changed sort or theme would be lost at the next start with no
// word. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include <sigc++/connection.h>

#include "core/providers/provider_scope.hpp"

namespace bramet {

class AppMessages;
class AppSettingsNotifier;
class SnackBarHost;
class TimerSource;

class SettingsFailureNotices {
public:
    // The app settings are watched when the scope holds them (a shell without
    // a library has none); the preferences always.
    explicit SettingsFailureNotices(ProviderScope& scope);
    ~SettingsFailureNotices();
    SettingsFailureNotices(const SettingsFailureNotices&) = delete;
    SettingsFailureNotices& operator=(const SettingsFailureNotices&) = delete;

private:
    void show(const std::string& text, std::function<void()> retry);

    ProviderScope& _scope;
    sigc::connection _settingsFailed;
    sigc::connection _preferenceFailed;
};

}  // namespace bramet
