#pragma once

// The dialog over the whole app while a restore runs: a spinner, the step
// ("restore-step"), the upload count while a sync run of the restore
// uploads ("restore-count"), and the plea not to close the app. It cannot
// be dismissed; the flow takes it away when the outcome has arrived.
// Main thread only.

#include <gtkmm/box.h>

#include "core/providers/subscriptions.hpp"
#include "features/sync/presentation/sync_controller.hpp"

namespace Gtk {
class Label;
}

namespace bramet {

class AppMessages;

// The upload count line, or none when it is not shown: only during the
// restore's sync runs (and while waiting for a run that uploads), never
// while the library is written.
std::optional<std::string> restoreUploadCountText(std::string_view language, const SyncUiState& state);

class RestoreProgressDialog : public Gtk::Box {
public:
    RestoreProgressDialog(SyncController& controller, AppMessages& messages);

private:
    void update();

    SyncController& _controller;
    AppMessages& _messages;
    Gtk::Label* _step = nullptr;
    Gtk::Label* _count = nullptr;
    Gtk::Label* _warning = nullptr;
    Subscriptions _subscriptions;
};

}  // namespace bramet
