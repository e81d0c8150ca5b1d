/*
 * Puts a list's scroller under an overlay and turns scroll events at its top into sync runs. Both
 * scroller signals end in pull(), which folds a burst of events into one gesture with a one-shot
 * timer and calls refresh() for the first of them. refresh() shows the spinner, waits for the
 * controller and maps the result to a snack bar text. Meanwhile follow() copies the controller's
 * state into _active, without which pull() ignores events. The widget may be destroyed during a
 * run, so refresh() works from local copies after its wait.
 */
#include "features/sync/presentation/sync_pull_to_refresh.hpp"

#include <exception>
#include <string>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/router/router.hpp"
#include "features/sync/presentation/sync_auto_runner.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

namespace {

constexpr const char* kSyncPullCss = R"(
.sync-pull-chip { background-color: @surface_container_high; border-radius: 20px; padding: 8px;
                  margin-top: 12px; box-shadow: 0 1px 4px alpha(@shadow, 0.35); }
.sync-pull-chip spinner { color: @primary; }
)";

}  // namespace

// The checks run from specific to general: a stop cause wins over a failed status, so a failed run
// stopped by a missing permission gives permission, not failed.
std::optional<SyncPullProblem> syncPullProblemOf(const SyncRunResult& result) {
    const SyncRoundOutcome outcome = syncOutcomeOfResult(result);
    if (outcome.stop) {
        switch (*outcome.stop) {
            case SyncStopCause::permission: return SyncPullProblem::permission;
            case SyncStopCause::formatTooNew: return SyncPullProblem::formatTooNew;
            case SyncStopCause::deviceIdCollision:
            case SyncStopCause::unsupported: return SyncPullProblem::stopped;
        }
    }
    if (result.status == SyncRunStatus::failed || outcome.storageFailed) return SyncPullProblem::failed;
    // A status other than failed is not enough for a clean result: a single entry in the report's
    // failures makes it a problem.
    if (result.report && !result.report->failures.empty()) return SyncPullProblem::failed;
    return std::nullopt;
}

std::string_view syncPullProblemText(SyncPullProblem problem, std::string_view language) {
    // The code must match exactly: "es" gives column 1, while something like "it_IT" falls back to
    // English in column 0.
    const int column = language == "it" ? 2 : language == "es" ? 1 : 0;
    // Rows follow the declaration order of SyncPullProblem and columns are English, Spanish,
    // Italian: stopped (2) with "it" reads kTexts[2][2]. A new or moved enum value needs its row
    // changed too. The array is static, so the returned view stays valid.
    static constexpr std::string_view kTexts[4][3] = {
        {"Sync is missing the permission for Google Drive.", "Falta el permiso de Google Drive para la sincronización.",
         "Al sync manca il permesso su Google Drive."},
        {"Sync is paused: update Bramet to keep syncing.", "Sincronización detenida: actualiza Bramet para continuar.",
         "Sync fermo: aggiorna Bramet per continuare."},
        {"Sync is paused: something needs a look.", "Sincronización detenida: hay algo que revisar.",
         "Sync fermo: c'è qualcosa da controllare."},
        {"Sync did not work. Try again in a moment.",
         "La sincronización no funcionó. Inténtalo de nuevo en un momento.", "Sync non riuscito. Riprova fra poco."},
    };
    return kTexts[static_cast<int>(problem)][column];
}

std::string_view syncPullDetailsLabel(std::string_view language) {
    if (language == "it") return "Dettagli";
    if (language == "es") return "Detalles";
    return "Details";
}

void SyncPullToRefresh::installCss(Gtk::Widget& anyWidget) {
    installScreenCss(anyWidget, "sync-pull-refresh", kSyncPullCss);
}

SyncPullToRefresh::SyncPullToRefresh(Services services, Gtk::ScrolledWindow& scroller,
                                     std::function<bool()> pullAllowed)
    : _services(std::move(services)),
      _controller(_services.controller),
      _scroller(scroller),
      _pullAllowed(std::move(pullAllowed)) {
    set_name("sync-pull-refresh");
    installCss(*this);
    add(scroller);
    _spinner.set_size_request(24, 24);
    _chip.get_style_context()->add_class("sync-pull-chip");
    _chip.set_name("sync-pull-indicator");
    _chip.pack_start(_spinner, Gtk::PACK_SHRINK);
    _revealer.set_name("sync-pull-revealer");
    _revealer.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    _revealer.set_transition_duration(150);
    _revealer.set_halign(Gtk::ALIGN_CENTER);
    _revealer.set_valign(Gtk::ALIGN_START);
    _revealer.add(_chip);
    _revealer.set_reveal_child(false);
    _revealer.show_all();
    add_overlay(_revealer);
    // Pointer events over the indicator go through to the list below it.
    set_overlay_pass_through(_revealer, true);

    // A smooth scroll (touchpad, touch) past the top overshoots the edge; a
    // wheel step, or any scroll of a list too short to move, is seen here.
    _subscriptions += scroller.signal_edge_overshot().connect([this](Gtk::PositionType edge) {
        if (edge == Gtk::POS_TOP) pull();
    });
    // The false connects this ahead of the scroller's default handler, which could otherwise
    // consume the event first.
    _subscriptions +=
        scroller.signal_scroll_event().connect([this](GdkEventScroll* event) { return onScroll(event); }, false);

    // The current value is applied by hand, so that active() is right before the first change is
    // signalled.
    if (auto controller = _controller.lock()) {
        follow(controller->value());
        _subscriptions += controller->state().signalChanged().connect(
            [this](const SyncUiState& state) { follow(state); });
    }
    // The copied services still hold a strong pointer; without this reset the weak _controller
    // would be pointless. _controller was filled from it in the initializer list, which relies on
    // _services being declared first.
    _services.controller.reset();
}

// A refresh() still waiting shares this flag and reads it afterwards, so false tells it to leave
// the widget's members alone.
SyncPullToRefresh::~SyncPullToRefresh() {
    *_alive = false;
    _subscriptions.clear();
}

bool SyncPullToRefresh::active() const { return _active; }

void SyncPullToRefresh::follow(const SyncUiState& state) {
    _active = state.loaded && state.enabled;
    // Switching sync off during a run leaves the spinner in place; refresh() hides it when the run
    // ends.
    if (!_active && !_refreshing) _revealer.set_reveal_child(false);
}

bool SyncPullToRefresh::onScroll(GdkEventScroll* event) {
    bool upwards = event->direction == GDK_SCROLL_UP;
    // Smooth events carry their direction in delta_y, where a negative value means upwards.
    if (event->direction == GDK_SCROLL_SMOOTH) upwards = event->delta_y < 0;
    if (!upwards) return false;
    auto adjustment = _scroller.get_vadjustment();
    // Half a unit of tolerance absorbs fractional positions: with a lower bound of 0, a value of
    // 0.3 is at the top and 0.8 is not.
    const bool atTop = !adjustment || adjustment->get_value() <= adjustment->get_lower() + 0.5;
    if (atTop && (!_pullAllowed || _pullAllowed())) pull();
    return false;  // the list (and whoever folds a header over it) still sees the scroll
}

void SyncPullToRefresh::pull() {
    if (!_active || !_services.timers) return;
    // Must be read before the timer is replaced below. Events at 0, 300 and 600 ms form one pull
    // that ends at 1000 ms; one at 1100 ms begins another.
    const bool newPull = !_pullGesture;
    _pullGesture = _services.timers->startOneShot(kPullGap, [this, alive = std::weak_ptr(_alive)] {
        if (alive.expired()) return;
        _pullGesture.reset();  // the timer source keeps a firing callback alive itself
    });
    // A pull made during a run is still recorded as a gesture, so its remaining events don't start
    // a second run once the first ends.
    if (!newPull || _refreshing) return;
    refresh();
}

Task<void> SyncPullToRefresh::refresh() {
    // Taken before the wait: the list may be gone when the run ends.
    auto alive = _alive;
    auto controller = _controller.lock();
    if (!controller) co_return;
    // Copied to locals because the members can't be read after the wait if the widget has gone.
    // They are raw pointers, so their targets must outlive the run.
    SnackBarHost* snackBars = _services.snackBars;
    TimerSource* timers = _services.timers;
    Router* router = _services.router;
    const std::string language = _services.messages ? _services.messages->current().localeName() : "en";
    _refreshing = true;
    _spinner.start();
    _revealer.set_reveal_child(true);

    SyncRunResult result;
    try {
        result = co_await controller->syncNow(SyncAutoReason::libraryPull);
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("sync from the list failed: ") + e.what(), "Sync");
        // An exception becomes an ordinary failed result, so it reaches the user by the same path
        // as a reported failure.
        result = SyncRunResult{.status = SyncRunStatus::failed, .message = e.what()};
    }
    // Only the widget updates depend on this flag; the snack bar below appears even if the list
    // has gone.
    if (*alive) {
        _refreshing = false;
        _spinner.stop();
        _revealer.set_reveal_child(false);
    }
    const auto problem = syncPullProblemOf(result);
    if (!problem || !snackBars || !timers) co_return;
    showAutoSnackBar(*snackBars, *timers,
                     SnackBar{.text = std::string(syncPullProblemText(*problem, language)),
                              .actionLabel = std::string(syncPullDetailsLabel(language)),
                              .onAction =
                                  [router] {
                                      if (router) router->push("/settings/backup");
                                  },
                              .duration = kProblemDuration});
}

}  // namespace bramet
