// The library list's pull slot, bound to sync's pull to refresh.

#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "features/library/presentation/list_pull_slot.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "features/sync/presentation/sync_pull_to_refresh.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {
namespace {

// Leaves the pull gesture and its styling to SyncPullToRefresh, so the library list depends on the
// ListPullSlot interface and not on sync.
class SyncListPullSlot final : public ListPullSlot {
public:
    Gtk::Widget* wrap(ProviderScope& scope, Gtk::ScrolledWindow& scroller,
                      std::function<bool()> pullAllowed) override {
        // The controller is passed as a shared pointer, while the other services are plain
        // pointers into the scope, which must therefore outlive the widget. The container that
        // takes the managed widget deletes it.
        return Gtk::make_managed<SyncPullToRefresh>(
            SyncPullToRefresh::Services{
                .controller = scope.share(syncControllerProvider),
                .snackBars = &scope.get(snackBarHostProvider),
                .timers = &scope.get(timerSourceProvider),
                .router = &scope.get(appRouterProvider),
                .messages = &scope.get(appMessagesProvider),
            },
            scroller, std::move(pullAllowed));
    }
    void installCss(Gtk::Widget& anyWidget) override { SyncPullToRefresh::installCss(anyWidget); }
};

}  // namespace

// Building the slot reads nothing from the scope; the services are looked up when wrap runs.
const Provider<ListPullSlot> listPullSlotProvider{
    "listPullSlot", [](ProviderScope&) { return std::make_shared<SyncListPullSlot>(); }};

}  // namespace bramet
