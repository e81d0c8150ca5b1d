/*
 * Fills three of the fifteen slots with routines, builds and tears down the chain, and decides
 * from a route's path whether notices wait. Slots count from 1 and the arrays from 0, hence the "-
 * 1" at each index. A routine offers the chain nothing but its lifetime: it hooks itself up when
 * constructed and lets go when its slot is reset.
 */
#include "core/presentation/root_chain.hpp"

#include <string_view>

#include "core/presentation/analytics_scheduler.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/router/keys.hpp"
#include "core/router/wide_form.hpp"

#include <glibmm/main.h>
#include <sigc++/adaptors/hide.h>

namespace bramet {

namespace {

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
        _connection = _overlay.signal_size_allocate().connect(
            sigc::hide(sigc::mem_fun(*this, &WideLayoutWatcher::measure)));
    }
    ~WideLayoutWatcher() override {
        _connection.disconnect();
        // The idle callback holds a bare `this` that sigc::trackable does not cover, so a pending
        // one must be cancelled here.
        _idle.disconnect();
    }

private:
    // Measures the window once the overlay is inside one, and the overlay itself until then.
    bool measuredWide() const {
        Gtk::Widget* top = _overlay.get_toplevel();
        Gtk::Widget& measured = top && top->get_is_toplevel() ? *top : static_cast<Gtk::Widget&>(_overlay);
        return isWideSize(measured.get_allocated_width(), measured.get_allocated_height());
    }
    void measure() {
        // While an idle is pending, further allocations add no second one.
        if (measuredWide() == _wide.get() || _idle.connected()) return;
        _idle = Glib::signal_idle().connect([this] {
            // Measured again because the size may have changed since: 830 to 850 and back to 830
            // wide before the idle runs moves nothing.
            bool wide = measuredWide();
            if (wide != _wide.get()) {
                _wide.set(wide);
                moveToForm(_router, wide);
            }
            // Ends the idle source, so the next crossing can schedule a new one.
            return false;
        });
    }

    RootOverlay& _overlay;
    Router& _router;
    WideLayoutFlag& _wide;
    sigc::connection _connection;
    sigc::connection _idle;
};

}  // namespace

std::array<RootRoutineFactory, kRootSlotCount> rootChainFactories() {
    std::array<RootRoutineFactory, kRootSlotCount> slots{};
    slots[static_cast<int>(RootSlot::desktopEscapeToPop) - 1] = [](ProviderScope& scope) {
        return std::make_unique<EscapeToPopRoutine>(scope);
    };
    // Only a ProviderError makes this slot a pass-through; another exception would leave the
    // RootChain constructor.
    slots[static_cast<int>(RootSlot::analyticsScheduler) - 1] = [](ProviderScope& scope) -> std::unique_ptr<RootRoutine> {
        try {
            return std::make_unique<AnalyticsScheduler>(scope);
        } catch (const ProviderError&) {
            return nullptr;  // a root without a library (the shell alone) reports nothing
        }
    };
    slots[static_cast<int>(RootSlot::wideLayoutWatcher) - 1] = [](ProviderScope& scope) {
        return std::make_unique<WideLayoutWatcher>(scope);
    };
    return slots;
}

RootChain::RootChain(ProviderScope& scope) {
    auto factories = rootChainFactories();
    for (int i = 0; i < kRootSlotCount; ++i) {
        if (factories[i]) _routines[i] = factories[i](scope);
    }
}

RootChain::~RootChain() {
    // Innermost first, the reverse of building.
    for (int i = kRootSlotCount - 1; i >= 0; --i) _routines[i].reset();
}

// The query and fragment are cut off first: "/score/12?x=1" waits, "/library?next=/live" does not,
// nor does a bare "/score".
bool noticeShouldWait(std::string_view location) {
    std::string_view path = location.substr(0, location.find_first_of("?#"));
    return path.ends_with("/live") || path.starts_with("/score/") || path.starts_with("/wide/library/score/");
}

}  // namespace bramet
