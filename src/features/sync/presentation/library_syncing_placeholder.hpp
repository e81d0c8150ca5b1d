#pragma once

// What an empty library shows while a sync run fills it: a cloud, "Syncing
// your library", a bar (at done of total while files download, moving
// otherwise) and the step's label. It follows only the activity of the sync
// state. Main thread only.

#include <optional>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include "core/providers/subscriptions.hpp"
#include "features/sync/presentation/sync_controller.hpp"

namespace bramet {

class AppMessages;

class LibrarySyncingPlaceholder : public Gtk::Box {
public:
    LibrarySyncingPlaceholder(SyncController& controller, AppMessages& messages);
    ~LibrarySyncingPlaceholder() override;

    // The bar's fraction while it is determinate; none while it moves.
    std::optional<double> fraction() const { return _fraction; }

private:
    void update();

    SyncController& _controller;
    AppMessages& _messages;
    std::optional<SyncActivity> _shown;
    std::optional<double> _fraction;
    Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Label _title;
    Gtk::ProgressBar _bar;
    Gtk::Label _step;
    sigc::connection _pulse;
    Subscriptions _subscriptions;
};

}  // namespace bramet
