#pragma once

// Pulling a list down to sync at once. It wraps the list's scroller:
// while the sync state is loaded and sync is on, a pull at the top edge
// (the scroller overshooting its top, or a scroll upwards while the list
// is at its top, which also covers a list shorter than the window) runs one
// sync with the reason libraryPull, shown by a spinner dropping in at the
// top until the run ends; however many events one pull sends, it starts one
// run. A run that ends with a problem the user should know of says so in a
// snack bar whose "Details" opens the backup page. While sync is off the
// list is left as it is. Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "core/providers/subscriptions.hpp"
#include "core/providers/timer_source.hpp"
#include "core/utils/task.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "features/sync/presentation/sync_ui_state.hpp"

namespace bramet {

class AppMessages;
class Router;
class SnackBarHost;

enum class SyncPullProblem { permission, formatTooNew, stopped, failed };

// The problem to tell after a pull's run; none for a clean run, one that
// did not happen (sync off, cancelled) and one whose only trouble is files
// still awaited.
std::optional<SyncPullProblem> syncPullProblemOf(const SyncRunResult& result);

// The snack bar's text of a problem in the language code ("en", "es", "it";
// English for any other).
std::string_view syncPullProblemText(SyncPullProblem problem, std::string_view language);
std::string_view syncPullDetailsLabel(std::string_view language);

class SyncPullToRefresh : public Gtk::Overlay {
public:
    static constexpr std::chrono::milliseconds kProblemDuration{5000};
    // Pull events closer together than this belong to one pull.
    static constexpr std::chrono::milliseconds kPullGap{400};
    // Its styles on `anyWidget`'s screen (once); the constructor loads them too.
    static void installCss(Gtk::Widget& anyWidget);

    struct Services {
        std::shared_ptr<SyncController> controller;
        SnackBarHost* snackBars = nullptr;
        TimerSource* timers = nullptr;
        // None: "Details" does nothing.
        Router* router = nullptr;
        AppMessages* messages = nullptr;
    };

    // Takes `scroller` as its child. `pullAllowed` (none: always) tells
    // whether a scroll upwards at the list's top is a pull now (the home
    // first opens its header).
    SyncPullToRefresh(Services services, Gtk::ScrolledWindow& scroller, std::function<bool()> pullAllowed = {});
    ~SyncPullToRefresh() override;

    // Sync loaded and on: pulls count.
    bool active() const;
    bool refreshing() const { return _refreshing; }
    // A pull's events are still coming: the next one within kPullGap joins it.
    bool pulling() const { return static_cast<bool>(_pullGesture); }
    const Gtk::Revealer& indicator() const { return _revealer; }
    // One pull event (what the scroller's signals call; public for tests).
    void pull();

private:
    bool onScroll(GdkEventScroll* event);
    void follow(const SyncUiState& state);
    Task<void> refresh();
    void showProblem(SyncPullProblem problem, std::string_view language);

    Services _services;
    // The list may outlive the app's holders (a window torn down late): it
    // never keeps the controller alive.
    std::weak_ptr<SyncController> _controller;
    Gtk::ScrolledWindow& _scroller;
    std::function<bool()> _pullAllowed;
    Gtk::Revealer _revealer;
    Gtk::Box _chip;
    Gtk::Spinner _spinner;
    bool _active = false;
    bool _refreshing = false;
    // A pull is under way until its events stop for kPullGap.
    std::unique_ptr<TimerHandle> _pullGesture;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    Subscriptions _subscriptions;
};

}  // namespace bramet
