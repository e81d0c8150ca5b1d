#pragma once

// Whether covers may be fetched automatically: only once the app settings
// are known, and only when both "show covers" and "find covers
// automatically" are on. A failed load counts as off, so no artist or title
// reaches an outside service before the user's choice is known.
// Main thread only.

#include <sigc++/connection.h>

#include "core/providers/async_value.hpp"
#include "core/providers/observable.hpp"
#include "core/utils/task.hpp"
#include "features/settings/domain/app_settings.hpp"

namespace bramet {

class AutoFetchGate {
public:
    explicit AutoFetchGate(Observable<AsyncValue<AppSettings>>& settings) : _settings(settings) {}
    ~AutoFetchGate();
    AutoFetchGate(const AutoFetchGate&) = delete;
    AutoFetchGate& operator=(const AutoFetchGate&) = delete;

    // Answers at once when the settings are loaded or failed; otherwise
    // when they first arrive.
    Task<bool> allowed();

    static bool allows(const AsyncValue<AppSettings>& settings);

private:
    Observable<AsyncValue<AppSettings>>& _settings;
    std::vector<Completer<bool>> _waiting;
    sigc::connection _connection;
};

}  // namespace bramet
