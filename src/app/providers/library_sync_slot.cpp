// The home's view of a running sync, over the sync controller: the running
// flag, told only when it flips, and the syncing placeholder. Main thread only.

#include "features/library/presentation/home/library_sync_slot.hpp"

#include <memory>
#include <optional>

#include "features/sync/presentation/library_syncing_placeholder.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

// Lets the home screen follow a sync without depending on the controller. The running flag is read
// from the controller's current value at each call, while changes arrive through the signal of its
// state, filtered down to real flips. The slot shares ownership of the controller and the
// messages, and the placeholder borrows both by reference.
class ControllerLibrarySyncSlot final : public LibrarySyncSlot {
public:
    ControllerLibrarySyncSlot(std::shared_ptr<SyncController> controller, std::shared_ptr<AppMessages> messages)
        : _controller(std::move(controller)), _messages(std::move(messages)) {}

    bool running() const override { return _controller->value().running; }

    sigc::connection onRunningChanged(std::function<void()> changed) override {
        // Each subscription keeps its own last value, seeded here. If it starts at false, states
        // with running false, true, true, false call back twice: at the first true and at the
        // final false.
        auto last = std::make_shared<bool>(running());
        return _controller->state().signalChanged().connect(
            [last, changed = std::move(changed)](const SyncUiState& state) {
                if (state.running == *last) return;
                *last = state.running;
                changed();
            });
    }

    Gtk::Widget* makePlaceholder() override {
        return Gtk::make_managed<LibrarySyncingPlaceholder>(*_controller, *_messages);
    }

private:
    std::shared_ptr<SyncController> _controller;
    std::shared_ptr<AppMessages> _messages;
};

}  // namespace

const Provider<LibrarySyncSlot> librarySyncSlotProvider{
    "librarySyncSlot", [](ProviderScope& scope) -> std::shared_ptr<LibrarySyncSlot> {
        return std::make_shared<ControllerLibrarySyncSlot>(scope.share(syncControllerProvider),
                                                           scope.share(appMessagesProvider));
    }};

}  // namespace bramet
