/*
 * Shows a message by revealing a box with a label and an optional button, then folds it away when
 * a one-shot timer fires or the button is clicked. Both ways of closing go through hide, which
 * drops the timer handle and the stored action.
 */
#include "features/editor/presentation/widgets/editor_notice.hpp"

#include <gtkmm/stylecontext.h>

namespace bramet {

EditorNotice::EditorNotice(TimerSource& timers) : _timers(timers) {
    set_name("editor_notice");
    set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_CROSSFADE);
    set_valign(Gtk::ALIGN_END);
    set_halign(Gtk::ALIGN_CENTER);
    set_margin_bottom(84);
    _box.get_style_context()->add_class("app-notification");
    _box.set_margin_start(12);
    _box.set_margin_end(12);
    _label.set_line_wrap(true);
    _label.set_max_width_chars(60);
    _action.set_name("editor_notice_action");
    _action.set_relief(Gtk::RELIEF_NONE);
    _action.signal_clicked().connect([this] {
        // Taken out first because hide clears _onAction. Running it last also lets the action show
        // a new notice without having it closed again.
        auto action = std::move(_onAction);
        hide();
        if (action) action();
    });
    _box.pack_start(_label, Gtk::PACK_EXPAND_WIDGET);
    _box.pack_start(_action, Gtk::PACK_SHRINK);
    add(_box);
    _box.show_all();
}

void EditorNotice::show(const std::string& text, std::chrono::milliseconds duration, const std::string& actionLabel,
                        std::function<void()> action) {
    _label.set_text(text);
    _onAction = std::move(action);
    _action.set_label(actionLabel);
    _action.set_visible(!actionLabel.empty());
    set_reveal_child(true);
    // Replaces the handle of any earlier notice, so only the latest one is held.
    _timer = _timers.startOneShot(duration, [this] { hide(); });
}

void EditorNotice::hide() {
    _timer.reset();
    _onAction = nullptr;
    set_reveal_child(false);
}

}  // namespace bramet
