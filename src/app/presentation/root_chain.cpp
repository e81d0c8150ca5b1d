/*
 * Builds the routines that live as long as the app's root. rootChainFactories() gives a table with
 * one place per slot; RootChain runs it from the first slot to the last, keeps what it gets and
 * destroys it in the reverse order. A routine can thus count on those of lower slots being there
 * for its whole life, except where a slot is empty. Small routines are defined here, the largest
 * being the watcher that switches between narrow and wide form; the others come from their
 * features.
 */
#include "core/presentation/root_chain.hpp"

#include <string_view>

#include "app/presentation/analytics_scheduler.hpp"
#include "core/presentation/hidden_web_view.hpp"
#include "app/presentation/share_receiver.hpp"
#include "app/presentation/sync_auto_runner_binding.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/router/keys.hpp"
#include "core/router/wide_form.hpp"
#include "features/app_review/presentation/app_review_scheduler.hpp"
#include "features/app_updates/presentation/app_update_scheduler.hpp"
#include "features/app_updates/presentation/desktop_update_scheduler.hpp"
#include "features/backup/presentation/widgets/backup_scheduler.hpp"
#include "features/pedals/presentation/hidden_keyboard_hint.hpp"
#include "features/pedals/presentation/pedal_discovery.hpp"
#include "features/library/presentation/cover_art_retry_routine.hpp"
#include "features/library/presentation/library_filters_restorer.hpp"
#include "features/whats_new/presentation/whats_new_scheduler.hpp"

#include <glibmm/main.h>
#include <gtkmm/window.h>
#include <sigc++/adaptors/hide.h>

namespace bramet {

namespace {

// Keeps the host of mounted hidden pages for the root's life. This desktop
// always uses headless pages, so nothing is ever mounted in it.
class HiddenWebViewHostRoutine final : public RootRoutine {
public:
    explicit HiddenWebViewHostRoutine(ProviderScope& scope) : _host(scope.share(hiddenWebViewHostProvider)) {}

private:
    std::shared_ptr<HiddenWebViewHost> _host;
};

// Ties the Escape handling to the chain: it is set up when the slot is built and goes when the
// slot is reset.
class EscapeToPopRoutine final : public RootRoutine {
public:
    explicit EscapeToPopRoutine(ProviderScope& scope)
        : _escape(scope.get(windowKeysProvider), scope.get(appRouterProvider)) {}

private:
    DesktopEscapeToPop _escape;
};

// Moves the route between the narrow and the wide form when the window
// crosses 840 x 600: measured at each allocation, acted on after the frame,
// once per crossing.
class WideLayoutWatcher final : public RootRoutine, public sigc::trackable {
public:
    explicit WideLayoutWatcher(ProviderScope& scope)
        : _overlay(scope.get(rootOverlayProvider)),
          _router(scope.get(appRouterProvider)),
          _wide(scope.get(wideLayoutProvider)) {
        // The allocation handed over by the signal is dropped, since measure() reads the size of
        // the whole window rather than the overlay's own.
        _connection = _overlay.signal_size_allocate().connect(
            sigc::hide(sigc::mem_fun(*this, &WideLayoutWatcher::measure)));
        _placed = _overlay.signal_hierarchy_changed().connect(sigc::hide(sigc::mem_fun(*this, &WideLayoutWatcher::place)));
    }
    // The idle callback is a lambda over `this`, which sigc::trackable does not follow: left
    // connected, it would run on a destroyed watcher.
    ~WideLayoutWatcher() override {
        _connection.disconnect();
        _placed.disconnect();
        _idle.disconnect();
    }

private:
    bool measuredWide() const {
        Gtk::Widget* top = _overlay.get_toplevel();
        // GTK returns the topmost widget even when that is no window, as with a root not yet
        // placed in one; the overlay itself is measured then.
        Gtk::Widget& measured = top && top->get_is_toplevel() ? *top : static_cast<Gtk::Widget&>(_overlay);
        return isWideSize(measured.get_allocated_width(), measured.get_allocated_height());
    }
    // The first form comes from the window the root is put in, before
    // anything of it is drawn: its size now, or the size it will open at.
    void place() {
        auto* window = dynamic_cast<Gtk::Window*>(_overlay.get_toplevel());
        // The signal also comes when the overlay is taken out of its window; there is no form to
        // choose then.
        if (!window || !window->get_is_toplevel()) return;
        int width = window->get_allocated_width(), height = window->get_allocated_height();
        // A window not yet allocated reports 1 x 1, which would pass for narrow. get_size() gives
        // the size it is to open at instead: with 1000 x 700 the first form is the wide one.
        if (width <= 1 || height <= 1) window->get_size(width, height);
        bool wide = isWideSize(width, height);
        if (wide == _wide.get()) return;
        _wide.set(wide);
        moveToForm(_router, wide);
    }
    void measure() {
        // Nothing to do while the form fits. With a callback already waiting, further allocations
        // of the same resize add no second one.
        if (measuredWide() == _wide.get() || _idle.connected()) return;
        // Put off until the loop is idle: moving the route changes the widgets, which must not
        // happen in the middle of their allocation.
        _idle = Glib::signal_idle().connect([this] {
            // Measured again, as the window may have gone back meanwhile: from 900 to 800 and to
            // 900 wide before this runs moves nothing.
            bool wide = measuredWide();
            if (wide != _wide.get()) {
                _wide.set(wide);
                moveToForm(_router, wide);
            }
            // Ends the idle source, so _idle is no longer connected and measure() can plan the
            // next crossing.
            return false;
        });
    }

    RootOverlay& _overlay;
    Router& _router;
    WideLayoutFlag& _wide;
    sigc::connection _connection;
    sigc::connection _placed;
    sigc::connection _idle;
};

}  // namespace

// The table's index is the slot's number less one, so slot 1 lies at index 0. A slot that gets no
// factory here stays empty and is passed over by RootChain. Nothing is built yet: the factories
// run when they are called with a scope.
std::array<RootRoutineFactory, kRootSlotCount> rootChainFactories() {
    std::array<RootRoutineFactory, kRootSlotCount> slots{};
    slots[static_cast<int>(RootSlot::hiddenWebViewHost) - 1] = [](ProviderScope& scope) {
        return std::make_unique<HiddenWebViewHostRoutine>(scope);
    };
    slots[static_cast<int>(RootSlot::desktopEscapeToPop) - 1] = [](ProviderScope& scope) {
        return std::make_unique<EscapeToPopRoutine>(scope);
    };
    slots[static_cast<int>(RootSlot::libraryFiltersRestorer) - 1] = [](ProviderScope& scope) {
        return makeLibraryFiltersRestorer(scope);
    };
    slots[static_cast<int>(RootSlot::shareReceiver) - 1] = [](ProviderScope& scope) {
        return makeShareReceiver(scope);
    };
    // The return type is spelled out because the two returns, a unique_ptr to the scheduler and
    // nullptr, have no common type to deduce. The other factories with a catch need it for the
    // same reason.
    slots[static_cast<int>(RootSlot::analyticsScheduler) - 1] = [](ProviderScope& scope) -> std::unique_ptr<RootRoutine> {
        try {
            return std::make_unique<AnalyticsScheduler>(scope);
        } catch (const ProviderError&) {
            return nullptr;  // a root without a library (the shell alone) reports nothing
        }
    };
    slots[static_cast<int>(RootSlot::appUpdateScheduler) - 1] = [](ProviderScope& scope) {
        return makeAppUpdateScheduler(scope);
    };
    slots[static_cast<int>(RootSlot::desktopUpdateScheduler) - 1] = [](ProviderScope& scope) {
        return makeDesktopUpdateScheduler(scope);
    };
    slots[static_cast<int>(RootSlot::appReviewScheduler) - 1] = [](ProviderScope& scope) {
        return makeAppReviewScheduler(scope);
    };
    slots[static_cast<int>(RootSlot::backupScheduler) - 1] = [](ProviderScope& scope) -> std::unique_ptr<RootRoutine> {
        try {
            return std::make_unique<BackupScheduler>(scope);
        } catch (const ProviderError&) {
            return nullptr;  // a root without a library (the shell alone) backs nothing up
        }
    };
    slots[static_cast<int>(RootSlot::syncAutoRunner) - 1] = [](ProviderScope& scope) {
        return makeSyncAutoRunner(scope);
    };
    slots[static_cast<int>(RootSlot::whatsNewScheduler) - 1] = [](ProviderScope& scope) -> std::unique_ptr<RootRoutine> {
        try {
            return std::make_unique<WhatsNewScheduler>(scope);
        } catch (const ProviderError&) {
            return nullptr;  // a root without a library (the shell alone) has no news to give
        }
    };
    slots[static_cast<int>(RootSlot::coverArtRetryScheduler) - 1] = [](ProviderScope& scope) {
        return makeCoverArtRetryRoutine(scope);
    };
    slots[static_cast<int>(RootSlot::pedalDiscovery) - 1] = [](ProviderScope& scope) {
        return std::make_unique<PedalDiscovery>(scope);
    };
    slots[static_cast<int>(RootSlot::hiddenKeyboardHint) - 1] = [](ProviderScope& scope) {
        return std::make_unique<HiddenKeyboardHint>(scope);
    };
    slots[static_cast<int>(RootSlot::wideLayoutWatcher) - 1] = [](ProviderScope& scope) {
        return std::make_unique<WideLayoutWatcher>(scope);
    };
    return slots;
}

RootChain::RootChain(ProviderScope& scope) {
    auto factories = rootChainFactories();
    for (int i = 0; i < kRootSlotCount; ++i) {
        // A factory may itself return null; the place then stays empty, and resetting it in the
        // destructor does nothing.
        if (factories[i]) _routines[i] = factories[i](scope);
    }
}

RootChain::~RootChain() {
    // Innermost first, the reverse of building.
    for (int i = kRootSlotCount - 1; i >= 0; --i) _routines[i].reset();
}

bool noticeShouldWait(std::string_view location) {
    // Query and fragment are cut off first, or "/x/live?page=2" would not end with "/live".
    // Without either, find_first_of() gives npos and the whole location is kept. So "/score/12"
    // waits, while "/score" without the closing slash does not.
    std::string_view path = location.substr(0, location.find_first_of("?#"));
    return path.ends_with("/live") || path.starts_with("/score/") || path.starts_with("/wide/library/score/");
}

}  // namespace bramet
