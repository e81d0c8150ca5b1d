/*
 * Builds one centred column of icon, label, length and next title, and refills it from the current
 * inputs whenever setInputs or a language change calls show(). Taps go through the tap detector to
 * onTap and onDoubleTap; pedal actions go through the listener to onPedal, which turns them into
 * song steps. The callbacks look the inputs up when they fire, so new inputs need no rewiring.
 */
#include "features/setlists/presentation/widgets/live/live_pause_page.hpp"

#include <glibmm/markup.h>
#include <gtkmm/box.h>

#include "core/theme/app_icon.hpp"
#include "features/pedals/presentation/pedal_listener.hpp"
#include "features/viewer/presentation/interactive/tap_detector.hpp"
#include "features/setlists/domain/live_mode_logic.hpp"
#include "features/setlists/presentation/utils/setlist_labels.hpp"
#include "features/setlists/presentation/widgets/live/live_texts.hpp"

namespace bramet {

LivePausePage::LivePausePage(LivePageServices& services, Inputs inputs)
    : _services(services), _in(std::move(inputs)) {
    set_name("live_pause_page");
    set_visible_window(false);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::TOUCH_MASK);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_margin_start(32);
    column->set_margin_end(32);
    _icon = Gtk::make_managed<AppIcon>("local_cafe", 56);
    _icon->set_name("live_pause_icon");
    column->pack_start(*_icon, Gtk::PACK_SHRINK);
    _label.set_name("live_pause_label");
    _label.set_line_wrap(true);
    _label.set_justify(Gtk::JUSTIFY_CENTER);
    column->pack_start(_label, Gtk::PACK_SHRINK);
    _length.set_name("live_pause_length");
    // The length and the next title opt out of show_all(): show() decides whether they are
    // visible, and the constructor's show_all() runs after it and would bring a hidden one back.
    _length.set_no_show_all(true);
    column->pack_start(_length, Gtk::PACK_SHRINK);
    _next.set_name("live_pause_next");
    _next.set_line_wrap(true);
    _next.set_justify(Gtk::JUSTIFY_CENTER);
    _next.set_margin_top(40);
    _next.set_no_show_all(true);
    _next.get_style_context()->add_class("live-primary-text");
    column->pack_start(_next, Gtk::PACK_SHRINK);
    add(*column);

    _taps = std::make_unique<TapDetector>(*this, _services.timers, [this](TapKind kind) {
        if (kind == TapKind::single && _in.onTap) _in.onTap();
        if (kind == TapKind::doubleTap && _in.onDoubleTap) _in.onDoubleTap();
    });
    // Without a key source no listener is made, so MIDI pedals are not heard either.
    if (_services.keys) {
        PedalListener::Inputs pedals{
            .enabled = [this] { return _in.isActive; },
            .bindings = _services.pedalBindings,
            .onAction = [this](PedalAction action) { onPedal(action); },
            .now = _services.now,
            .midi = _services.midi,
        };
        _pedals = _services.router ? std::make_unique<PedalListener>(*_services.keys, *this, *_services.router, pedals)
                                   : std::make_unique<PedalListener>(*_services.keys, pedals);
    }
    _messagesConnection = _services.messages.signalChanged().connect(sigc::hide([this] { show(); }));
    // The page's own refresh, which hides Gtk::Widget::show(); the widgets become visible through
    // show_all() below.
    show();
    show_all();
}

LivePausePage::~LivePausePage() {
    // The handler is a lambda holding this, which sigc++ does not disconnect by itself when the
    // page goes.
    _messagesConnection.disconnect();
    _pedals.reset();
}

void LivePausePage::setInputs(Inputs inputs) {
    _in = std::move(inputs);
    show();
}

void LivePausePage::onPedal(PedalAction action) {
    // Checked here as well as in the listener's enabled test, because onPedal is public and can be
    // called directly.
    if (!_in.isActive || !_in.onSongStep) return;
    switch (action) {
        case PedalAction::forward:
        case PedalAction::nextSong: _in.onSongStep(1); break;
        case PedalAction::back:
        case PedalAction::previousSong: _in.onSongStep(-1); break;
        case PedalAction::toggleAutoscroll: break;
    }
}

void LivePausePage::show() {
    const auto& l10n = _services.messages.current();
    const bool note = _in.item.kind == SetlistItemKind::note;
    _icon->setIcon(note ? "sticky_note_2" : "local_cafe");
    // The item's own label wins over the translated default. It is escaped because it goes into
    // markup, where a bare ampersand as in "Q & A" would not parse.
    const std::string label =
        pauseLabelOf(_in.item).value_or(pick(l10n, note ? live_texts::stageNote : live_texts::breakLabel));
    _label.set_markup("<span size='xx-large' weight='bold' style='italic'>" + Glib::Markup::escape_text(label) +
                      "</span>");
    // A missing duration and one of 0 both hide the line. The kind is not looked at, so a note
    // with a duration shows it too.
    if (_in.item.durationSec && *_in.item.durationSec > 0) {
        _length.set_markup("<span size='large'>" + Glib::Markup::escape_text(formatPauseLength(*_in.item.durationSec)) +
                           "</span>");
        _length.show();
    } else {
        _length.hide();
    }
    if (_in.nextSongTitle) {
        _next.set_markup("<span size='large'>" +
                         Glib::Markup::escape_text(pick(l10n, live_texts::next) + *_in.nextSongTitle) + "</span>");
        _next.show();
    } else {
        _next.hide();
    }
}

}  // namespace bramet
