/*
 * Keeps a title, a progress bar and a step label in line with the activity of a running sync. The
 * constructor builds the widgets, copies the current activity into _shown and then connects two
 * signals, one for the state and one for the language; both end in update(), which redraws from
 * _shown. A timer moves the bar as long as _fraction is empty, so update() decides through that
 * one field which of the two modes the bar is in.
 */
#include "features/sync/presentation/library_syncing_placeholder.hpp"

#include <glibmm/main.h>
#include <gtkmm/image.h>

#include "features/sync/presentation/library_card_status.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/pick.hpp"

namespace bramet {

LibrarySyncingPlaceholder::LibrarySyncingPlaceholder(SyncController& controller, AppMessages& messages)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _controller(controller), _messages(messages) {
    set_name("library_syncing_placeholder");
    _column.set_name("library_syncing");
    _column.set_halign(Gtk::ALIGN_CENTER);
    _column.set_valign(Gtk::ALIGN_CENTER);
    _column.set_size_request(320, -1);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("emblem-synchronizing-symbolic", Gtk::ICON_SIZE_DIALOG);
    icon->set_pixel_size(48);
    icon->get_style_context()->add_class("accent");
    _title.set_name("library_syncing_title");
    _title.set_line_wrap(true);
    _title.set_justify(Gtk::JUSTIFY_CENTER);
    _bar.set_name("library_syncing_bar");
    _step.set_name("library_syncing_step");
    _step.set_line_wrap(true);
    _step.set_justify(Gtk::JUSTIFY_CENTER);
    // Keeps the show_all() below from revealing this label; only update() shows it, once there is
    // a text.
    _step.set_no_show_all(true);
    _column.pack_start(*icon, Gtk::PACK_SHRINK);
    _column.pack_start(_title, Gtk::PACK_SHRINK);
    _column.pack_start(_bar, Gtk::PACK_SHRINK);
    _column.pack_start(_step, Gtk::PACK_SHRINK);
    pack_start(_column, Gtk::PACK_EXPAND_WIDGET);
    show_all();

    _shown = _controller.value().activity;
    _subscriptions += _controller.state().signalChanged().connect([this](const SyncUiState& s) {
        // The state also changes for reasons other than the activity; those end here without a
        // redraw.
        if (s.activity == _shown) return;
        _shown = s.activity;
        update();
    });
    _subscriptions += _messages.signalChanged().connect([this](const auto&) { update(); });
    _pulse = Glib::signal_timeout().connect(
        [this] {
            // Skipped while a fraction is set, because a pulse would put the bar back into its
            // moving mode.
            if (!_fraction) _bar.pulse();
            return true;
        },
        120);
    update();
}

// The timer's callback holds a bare this, and a sigc::connection doesn't disconnect by itself when
// destroyed.
LibrarySyncingPlaceholder::~LibrarySyncingPlaceholder() { _pulse.disconnect(); }

void LibrarySyncingPlaceholder::update() {
    const AppLocalizations& l10n = _messages.current();
    _title.set_text(
        pick(l10n, {"Syncing your library", "Sincronizando la biblioteca", "Sto sincronizzando la libreria"}));
    // 3 of 12 files gives 0.25. A total of 0 takes the other branch, which also avoids a division
    // by zero.
    if (_shown && _shown->step == SyncActivityStep::downloading && _shown->total > 0) {
        _fraction = static_cast<double>(_shown->done) / static_cast<double>(_shown->total);
        _bar.set_fraction(*_fraction);
    } else {
        _fraction.reset();
        _bar.pulse();
    }
    if (const auto label = syncActivityLabel(l10n, _shown)) {
        _step.set_text(*label);
        _step.show();
    } else {
        _step.hide();
    }
}

}  // namespace bramet
