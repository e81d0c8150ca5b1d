#pragma once

// The one preferences store of the app (one-time hints, the cover retry
// queue, the duration look-ups already tried), in the app-data folder.
// Main thread only.

#include <filesystem>
#include <functional>
#include <memory>

#include <sigc++/signal.h>

#include "core/data/preferences/preferences_store.hpp"
#include "core/providers/provider_scope.hpp"

namespace bramet {

extern const Provider<PreferencesStore> preferencesStoreProvider;

// A preference change that could not be stored (a full disk, a folder that
// may not be written). The store writes off the main loop, so its caller never
// hears of it: this holder tells the main loop, where the root shows it to the
// user, and stores the failed changes again on Retry. Main thread only.
class PreferenceWriteFailures {
public:
    sigc::signal<void()>& signalFailed() { return _failed; }
    void failed() { _failed.emit(); }
    void retry() {
        if (_retry) _retry();
    }
    void setRetry(std::function<void()> retry) { _retry = std::move(retry); }

private:
    sigc::signal<void()> _failed;
    std::function<void()> _retry;
};

extern const Provider<PreferenceWriteFailures> preferenceWriteFailuresProvider;

// The app's store in `folder`, its failures told to the scope's
// PreferenceWriteFailures on the main loop.
std::shared_ptr<PreferencesStore> makeWatchedPreferencesStore(ProviderScope& scope, std::filesystem::path folder);

}  // namespace bramet
