/*
 * Checks once after the first frame and keeps the entry found in `_pending` until the user answers
 * or the bar closes. Showing it takes two route tests, one at once and one in an idle callback,
 * before the bar is made. A route that asks notices to wait takes the bar away but leaves
 * `_pending`, so a later route change can show it again. Download and "Not now" both clear
 * `_pending`; only the second stores a dismissal.
 */
#include "features/app_updates/presentation/desktop_update_scheduler.hpp"

#include <exception>

#include <glibmm/main.h>

#include "core/presentation/after_first_frame.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "features/app_updates/domain/desktop_update_service.hpp"
#include "features/app_updates/presentation/app_updates_providers.hpp"
#include "features/listening/presentation/open_media_link.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Whole sentences per language, since the version stands at the end in Italian and in the middle
// in Spanish: "2.1" gives "Bramet 2.1 ya está disponible". The code must match exactly, and any
// other gets the English text.
std::string offerTitle(const AppLocalizations& l10n, const std::string& version) {
    const std::string code = l10n.localeName();
    if (code == "it") return "È disponibile Bramet " + version;
    if (code == "es") return "Bramet " + version + " ya está disponible";
    return "Bramet " + version + " is available";
}

}  // namespace

DesktopUpdateScheduler::DesktopUpdateScheduler(ProviderScope& scope)
    : _scope(scope), _service(scope.share(desktopUpdateServiceProvider)), _router(scope.get(appRouterProvider)) {
    _routeChanged = _router.signalChanged().connect([this] { routeChanged(); });
    // After the first frame, so the check adds nothing to it.
    _firstFrame = std::make_unique<AfterFirstFrame>(scope.get(rootOverlayProvider), [this] { check(); });
}

// Route changes and the first frame are cut off before the members go. `_service` callbacks and
// idle calls that come later test the weak `_alive` instead.
DesktopUpdateScheduler::~DesktopUpdateScheduler() {
    *_alive = false;
    _routeChanged.disconnect();
    _firstFrame.reset();
}

void DesktopUpdateScheduler::check() {
    auto checking = _service->check();
    checking.onDone([this, alive = std::weak_ptr<bool>(_alive), checking] {
        if (alive.expired()) return;
        std::optional<DesktopUpdateEntry> entry;
        try {
            entry = checking.result();
        } catch (const std::exception& e) {
            AppLogger::debug(std::string("controllo saltato: ") + e.what(), "DesktopUpdate");
        }
        // No entry covers every quiet outcome: not due, nothing newer, dismissed or failed.
        // `_pending` then stays as it was.
        if (!entry) return;
        _pending = std::move(entry);
        tryShow();
    });
}

void DesktopUpdateScheduler::tryShow() {
    // Called after the check and on route changes, so it must bear repeated calls: without an
    // offer, or with a bar already up, it does nothing.
    if (!_pending || _controller || noticeShouldWait(_router.location())) return;
    // After the next frame the route may have moved on: tested again there.
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(_alive)] {
        if (alive.expired()) return;
        // Several idle callbacks may be queued by now. The first one that shows a bar sets
        // `_controller`, and the others stop here.
        if (!_pending || _controller || noticeShouldWait(_router.location())) return;
        show();
    });
}

void DesktopUpdateScheduler::show() {
    // A copy, because the buttons clear `_pending` while their handlers still need the entry.
    const DesktopUpdateEntry entry = *_pending;
    const auto& l10n = _scope.get(appMessagesProvider).current();
    std::weak_ptr<bool> alive = _alive;
    std::weak_ptr<DesktopUpdateService> service = _service;
    SnackBar bar{
        .text = offerTitle(l10n, entry.version),
        .actionLabel = pick(l10n, {"Download", "Descargar", "Scarica"}),
        .onAction =
            [this, alive, entry] {
                if (alive.expired()) return;
                // Cleared before the launch, so a route change cannot bring the offer back.
                // Nothing is stored, so a later run may offer the same build again.
                _pending.reset();
                const std::string url = entry.url.toString();
                // A second test of the address, on the text that is really handed to the launcher.
                if (!isLaunchableWebAddress(url)) return;
                auto launcher = _scope.share(updateUrlLauncherProvider);
                // A browser that does not open is not reported.
                auto opening = launcher->launch(url);
                // The callback also holds the launcher, keeping it alive until the opening has
                // finished.
                opening.onDone([opening, launcher] {
                    try {
                        (void)opening.result();
                    } catch (const std::exception& e) {
                        AppLogger::debug(std::string("indirizzo non aperto: ") + e.what(), "DesktopUpdate");
                    }
                });
            },
        .duration = kOfferDuration,
        .detail = entry.notesFor(l10n.localeName()).value_or(""),
        .secondaryLabel = pick(l10n, {"Not now", "Ahora no", "Non ora"}),
        .onSecondary =
            [this, alive, service, entry] {
                if (alive.expired()) return;
                // The offer ends for this run even when storing the dismissal fails; that failure
                // is only logged, and the build may then be offered again.
                _pending.reset();
                if (auto s = service.lock()) {
                    auto dismissing = s->dismiss(entry);
                    dismissing.onDone([dismissing] {
                        try {
                            dismissing.result();
                        } catch (const std::exception& e) {
                            AppLogger::debug(std::string("rifiuto non salvato: ") + e.what(), "DesktopUpdate");
                        }
                    });
                }
            },
    };
    auto controller = showAutoSnackBar(_scope.get(snackBarHostProvider), _scope.get(timerSourceProvider), std::move(bar));
    _controller = controller;
    // Held weakly, since a handler owning its own controller would form a cycle that keeps the
    // bar's controller alive.
    std::weak_ptr<SnackBarController> weak = controller;
    controller->signalClosed().connect([this, alive, weak](SnackBarClosedReason) {
        if (alive.expired()) return;
        // A bar taken away for a song was forgotten first; any other close
        // ends the offer for this run.
        if (_controller && _controller == weak.lock()) {
            _controller.reset();
            _pending.reset();
        }
    });
}

void DesktopUpdateScheduler::routeChanged() {
    if (noticeShouldWait(_router.location()) && _controller) {
        // Emptying `_controller` before the close is what saves the offer: the close handler would
        // otherwise match this bar and clear `_pending` as well.
        auto controller = std::move(_controller);
        _controller.reset();
        controller->close(SnackBarClosedReason::hide);
        return;
    }
    // Also reached when the route asks for waiting and no bar is up; `tryShow()` then stops at its
    // own route test.
    tryShow();
}

std::unique_ptr<RootRoutine> makeDesktopUpdateScheduler(ProviderScope& scope) {
    // Preferences are asked for before the scheduler is built. A provider error from its
    // constructor is caught as well and likewise gives no routine, so the caller must accept null.
    try {
        (void)scope.get(preferencesStoreProvider);
        return std::make_unique<DesktopUpdateScheduler>(scope);
    } catch (const ProviderError&) {
        return nullptr;  // a root without preferences (the shell alone) checks nothing
    }
}

}  // namespace bramet
