/*
 * Feeds a SyncAutoRunner from the running app. Window signals, network changes and library changes
 * reach it as listener calls, while the clock, timers, holds and controller come from the provider
 * scope. SyncWindowLifecycle merges focus state with unmapping and closing into one state and
 * passes on only real changes. SyncNetworkFlags reads the network off the main loop and delivers
 * the answer as an online flag. BoundSyncAutoRunner owns both sources together with the runner,
 * whose callbacks point back into them, so the runner has to go first.
 */
#include "app/presentation/sync_auto_runner_binding.hpp"

#include <gio/gio.h>
#include <gtkmm/window.h>

#include "core/data/database/app_database.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/app_lifecycle.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/post_back.hpp"
#include "core/providers/sync_holds_provider.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/sync/data/local_sync_cycle.hpp"
#include "features/sync/presentation/sync_auto_runner.hpp"
#include "features/sync/presentation/sync_automation_providers.hpp"
#include "features/sync/presentation/sync_controller.hpp"

namespace bramet {

std::vector<SyncConnectionKind> syncConnectionKindsOf(NetworkKind kind) {
    switch (kind) {
        case NetworkKind::wifi: return {SyncConnectionKind::wifi};
        case NetworkKind::metered: return {SyncConnectionKind::mobile};
        case NetworkKind::none: return {SyncConnectionKind::none};
    }
    // Reached only when kind holds a value outside the enumerators, which then counts as no
    // connection.
    return {SyncConnectionKind::none};
}

namespace {

// The window's lifecycle as sync sees it: focus and iconify from the app's
// lifecycle holder, plus a window taken off the screen (hidden) and one
// being closed (detached), which that holder does not tell.
class SyncWindowLifecycle {
public:
    SyncWindowLifecycle(AppLifecycle& lifecycle, RootOverlay& overlay) : _lifecycle(lifecycle), _overlay(overlay) {
        // The new state is ignored here because report() works it out again through now(), where
        // closing and unmapping take precedence over focus.
        _connections += _lifecycle.state().signalChanged().connect([this](AppLifecycleState) { report(); });
        // The overlay may not sit in a window yet, so the window is looked up again whenever the
        // hierarchy changes. The direct call below covers an overlay that is already placed.
        _connections += _overlay.signal_hierarchy_changed().connect([this](Gtk::Widget*) { follow(); });
        follow();
    }

    // The order of the checks is the precedence. A window that is closing and then unmapped has
    // both flags set and still answers detached, not hidden.
    std::optional<SyncLifecycleState> now() const {
        if (_closing) return SyncLifecycleState::detached;
        if (_unmapped) return SyncLifecycleState::hidden;
        return syncLifecycleOf(_lifecycle.state().get());
    }

    // Holds a single listener, so a second call replaces the first. The current state is not sent
    // on subscribing; a caller reads it with now(). The returned function uses this object and
    // must not be called after it is gone.
    SyncUnsubscribe listen(std::function<void(SyncLifecycleState)> listener) {
        _listener = std::move(listener);
        return [this] { _listener = nullptr; };
    }

private:
    void follow() {
        auto* window = dynamic_cast<Gtk::Window*>(_overlay.get_toplevel());
        // For a widget outside a window, get_toplevel() returns the topmost widget it has, hence
        // the cast and the toplevel check. The same window is skipped so its signals are not
        // connected twice.
        if (!window || !window->get_is_toplevel() || window == _window) return;
        _window = window;
        _windowConnections.clear();
        _windowConnections += window->signal_unmap().connect([this] {
            _unmapped = true;
            report();
        });
        _windowConnections += window->signal_map().connect([this] {
            _unmapped = false;
            report();
        });
        // Passing false for the second argument runs this handler before the default one, so the
        // state is reported while the window still exists. Returning false lets the emission go
        // on, and the close proceeds as usual.
        _windowConnections += window->signal_delete_event().connect(
            [this](GdkEventAny*) {
                _closing = true;
                report();
                return false;
            },
            false);
        _windowConnections += window->signal_unrealize().connect([this] {
            _windowConnections.clear();
            _window = nullptr;
        });
    }

    // Drops an empty state and repeats. On closing, the delete event reports detached; the unmap
    // that follows still yields detached, equals _last, and the listener hears it once. _last is
    // empty at first, so the first known state passes.
    void report() {
        const auto state = now();
        if (!state || state == _last) return;
        _last = state;
        if (_listener) _listener(*state);
    }

    AppLifecycle& _lifecycle;
    RootOverlay& _overlay;
    Gtk::Window* _window = nullptr;
    bool _unmapped = false;
    bool _closing = false;
    std::optional<SyncLifecycleState> _last;
    std::function<void(SyncLifecycleState)> _listener;
    Subscriptions _connections;
    Subscriptions _windowConnections;
};

// The network monitor's changes as online flags. The monitor starts off the
// main loop (its first answer blocks); each change is asked again there.
class SyncNetworkFlags {
public:
    // The immediate ask() gives the listener a starting flag without waiting for a change, and its
    // answer is also what connects the change signal.
    SyncUnsubscribe listen(std::function<void(bool)> listener) {
        _listener = std::move(listener);
        ask();
        return [this] {
            _listener = nullptr;
            disconnect();
        };
    }
    // The flag is cleared before disconnecting. Posted functions and unfinished reads hold their
    // own copy of it, so they can see that this object is gone without touching it.
    ~SyncNetworkFlags() {
        *_alive = false;
        disconnect();
    }

private:
    static void changed(GNetworkMonitor*, gboolean, gpointer self) {
        // The monitor may tell from the thread it was made on.
        auto alive = static_cast<SyncNetworkFlags*>(self)->_alive;
        // The signal only says that something changed; the kind of network is read anew by ask()
        // on the main loop. The object may be destroyed before the posted function runs, so the
        // flag is tested first.
        postToMainLoop([self, alive] {
            if (*alive) static_cast<SyncNetworkFlags*>(self)->ask();
        });
    }

    void ask() {
        auto task = readPlatformNetwork();
        // The callback captures the task itself so that result() can still be read after ask() has
        // returned. A failed read surfaces as an exception from result().
        task.onDone([this, task, alive = _alive] {
            if (!*alive) return;
            bool online = true;
            try {
                online = syncOnlineOf(syncConnectionKindsOf(task.result()));
            } catch (const std::exception& e) {
                // An unreadable monitor keeps the last flag.
                AppLogger::debug(std::string("network state unreadable: ") + e.what(), "Sync");
                return;
            }
            // Connected once, and only after the read has finished, because creating the default
            // monitor here earlier could block the main loop.
            if (!_handler) _handler = g_signal_connect(g_network_monitor_get_default(), "network-changed",
                                                       G_CALLBACK(&SyncNetworkFlags::changed), this);
            if (_listener) _listener(online);
        });
    }

    // Zero means not connected, since GLib handler ids are greater than zero. Resetting it makes a
    // second call, such as the destructor's after an unsubscribe, do nothing.
    void disconnect() {
        if (_handler) g_signal_handler_disconnect(g_network_monitor_get_default(), _handler);
        _handler = 0;
    }

    std::function<void(bool)> _listener;
    gulong _handler = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The runner with its sources, which live as long as it.
class BoundSyncAutoRunner final : public RootRoutine {
public:
    // Only the database may be missing. A ProviderError from another provider leaves the
    // constructor and makes makeSyncAutoRunner return null.
    BoundSyncAutoRunner(ProviderScope& scope)
        : _lifecycle(scope.get(appLifecycleProvider), scope.get(rootOverlayProvider)) {
        auto clock = scope.share(syncClockProvider);
        AppDatabase* database = nullptr;
        try {
            database = &scope.get(appDatabaseProvider);
        } catch (const ProviderError&) {
            // A root without a library: nothing changes locally.
        }
        _runner = std::make_unique<SyncAutoRunner>(SyncAutoRunner::Deps{
            .controller = scope.share(syncControllerProvider),
            .holds = &scope.get(syncHoldsProvider),
            .localChanges =
                [database](std::function<void()> listener) -> SyncUnsubscribe {
                    if (!database) return [] {};
                    // std::function needs a copyable callable, so the watch handle sits behind a
                    // shared pointer and each copy of the unsubscriber cancels the same watch.
                    auto handle = std::make_shared<WatchHandle>(libraryChanges(*database, std::move(listener)));
                    return [handle] { handle->cancel(); };
                },
            .clock = [clock] { return (*clock)(); },
            .status = &scope.get(syncAutoStatusProvider),
            .timers = &scope.get(timerSourceProvider),
            .lifecycleNow = [this] { return _lifecycle.now(); },
            .listenLifecycle = [this](SyncAutoRunner::LifecycleListener l) { return _lifecycle.listen(std::move(l)); },
            .listenConnectivity = [this](SyncAutoRunner::OnlineListener l) { return _network.listen(std::move(l)); },
        });
    }
    // The runner's callbacks and unsubscribers reach into _lifecycle and _network, so it is
    // destroyed while both still exist, whatever the order of the members.
    ~BoundSyncAutoRunner() override { _runner.reset(); }

private:
    SyncWindowLifecycle _lifecycle;
    SyncNetworkFlags _network;
    std::unique_ptr<SyncAutoRunner> _runner;
};

}  // namespace

// Exceptions other than ProviderError are not taken as a missing sync setup and pass to the
// caller.
std::unique_ptr<RootRoutine> makeSyncAutoRunner(ProviderScope& scope) {
    try {
        return std::make_unique<BoundSyncAutoRunner>(scope);
    } catch (const ProviderError&) {
        return nullptr;  // a root without sync runs nothing by itself
    }
}

}  // namespace bramet
