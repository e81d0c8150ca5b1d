/*
 * Decides after the first frame whether to offer the release notes, and opens their sheet when the
 * route allows it. The stored marker is compared first, and the database is asked only when there
 * is no marker; both ways end in decideWith, which applies the policy. A positive decision leaves
 * the version in _pending, which show() takes either at once or from the route change handler.
 * Work that finishes later holds a weak reference to _alive and stops when the scheduler is gone.
 */
#include "features/whats_new/presentation/whats_new_scheduler.hpp"

#include <exception>

#include <glibmm/main.h>

#include "core/presentation/after_first_frame.hpp"
#include "core/data/database/app_database.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/package_info_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "features/whats_new/domain/whats_new_items.hpp"
#include "features/whats_new/domain/whats_new_policy.hpp"
#include "features/whats_new/presentation/whats_new_providers.hpp"
#include "features/whats_new/presentation/whats_new_sheet.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

WhatsNewScheduler::WhatsNewScheduler(ProviderScope& scope)
    : _scope(scope), _router(scope.get(appRouterProvider)), _store(scope.share(whatsNewStoreProvider)) {
    // The library is read only when deciding; a root without one has no news to give.
    (void)scope.get(appDatabaseProvider);
    _routeChanged = _router.signalChanged().connect([this] {
        // Runs on every route change, but does nothing until a decision has left a version
        // pending.
        if (_pending && !noticeShouldWait(_router.location())) show();
    });
    _firstFrame = std::make_unique<AfterFirstFrame>(scope.get(rootOverlayProvider), [this] { decide(); });
}

WhatsNewScheduler::~WhatsNewScheduler() {
    *_alive = false;
    // The route handler and the first-frame callback both capture this, so they are dropped before
    // the members they use.
    _routeChanged.disconnect();
    _firstFrame.reset();
}

void WhatsNewScheduler::decide() {
    try {
        const auto& info = _scope.get(packageInfoProvider).state().get();
        if (!info) return;  // known at start on this desktop; a late one waits for the next run
        const std::string minor = minorOf(info->version);
        const auto lastSeen = _store->lastSeen();
        if (lastSeen == minor) return;
        if (lastSeen) {
            // The policy looks at the library only when there is no marker, so true stands in here
            // without a query. With marker 0.24 and version 0.25.1+46, minor is 0.25 and the sheet
            // is offered if that version has items.
            decideWith(minor, true);
            return;
        }
        // Only an install that kept no marker needs to know whether the library holds songs.
        _scope.get(appDatabaseProvider)
            .runThen(
                [](DatabaseSession& session) {
                    // One row is enough to know; songs marked as deleted do not count.
                    return !session.select("SELECT 1 FROM songs WHERE deleted_at IS NULL LIMIT 1").empty();
                },
                [this, alive = std::weak_ptr<bool>(_alive), minor](Outcome<bool> hasSongs) {
                    if (alive.expired()) return;
                    // A failed query arrives as an outcome and not as an exception. No marker is
                    // written, so the next run decides again.
                    if (!hasSongs.ok()) {
                        AppLogger::warning("novità non decise: " + hasSongs.errorMessage(), "WhatsNew");
                        return;
                    }
                    decideWith(minor, hasSongs.value());
                });
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("novità non decise: ") + e.what(), "WhatsNew");
    }
}

void WhatsNewScheduler::decideWith(const std::string& minor, bool libraryHasSongs) {
    // Needs its own try block: when called from the query's callback, it runs outside the one in
    // decide().
    try {
        const auto& info = _scope.get(packageInfoProvider).state().get();
        const std::string language = _scope.get(appMessagesProvider).current().localeName();
        const bool hasItems = whatsNewItemsFor(minor, language).has_value();
        switch (decideWhatsNew(info ? info->version : minor, hasItems, libraryHasSongs, _store->lastSeen())) {
            case WhatsNewDecision::nothing: return;
            // A new user or a version without items gets the marker here, with no sheet shown.
            case WhatsNewDecision::markSeen: _store->markSeen(minor); return;
            case WhatsNewDecision::show:
                _pending = minor;
                if (!noticeShouldWait(_router.location())) show();
                return;
        }
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("novità non decise: ") + e.what(), "WhatsNew");
    }
}

void WhatsNewScheduler::show() {
    if (!_pending) return;
    // Taken at once: several route changes in a row offer the sheet once.
    const std::string minor = *_pending;
    _pending.reset();
    // Opening from idle lets the route change signal finish first. The scheduler may be destroyed
    // in between, hence the check before _scope is used.
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(_alive), minor] {
        if (alive.expired()) return;
        // The seen callback holds the store and the version but not this, so it can run after the
        // scheduler is gone.
        std::weak_ptr<WhatsNewStore> store = _store;
        auto shown = WhatsNewSheet::show(_scope, minor, [store, minor] {
            if (auto s = store.lock()) s->markSeen(minor);
        });
        shown.onDone([shown] { (void)shown.failed(); });
    });
}

}  // namespace bramet
