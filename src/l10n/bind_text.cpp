/*
 * Applies a text to a widget at once and reapplies it on each message change; the label, button
 * and tooltip helpers all go through onMessages.
 */
#include "l10n/bind_text.hpp"

#include <utility>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <sigc++/adaptors/track_obj.h>

namespace bramet {

void onMessages(Gtk::Widget& widget, AppMessages& messages, std::function<void(const AppLocalizations&)> apply) {
    // Must come before the connection below, which moves apply away.
    apply(messages.current());
    // track_obj ties the slot to the widget's lifetime: without it the references captured by the
    // helpers would dangle after the widget is destroyed.
    messages.signalChanged().connect(sigc::track_obj(
        [apply = std::move(apply)](const std::shared_ptr<const AppLocalizations>& l10n) { apply(*l10n); },
        widget));
}

void bindText(Gtk::Label& label, AppMessages& messages, MessageText text) {
    onMessages(label, messages, [&label, text = std::move(text)](const AppLocalizations& l10n) {
        label.set_text(text(l10n));
    });
}

void bindText(Gtk::Button& button, AppMessages& messages, MessageText text) {
    onMessages(button, messages, [&button, text = std::move(text)](const AppLocalizations& l10n) {
        button.set_label(text(l10n));
    });
}

void bindTooltip(Gtk::Widget& widget, AppMessages& messages, MessageText text) {
    onMessages(widget, messages, [&widget, text = std::move(text)](const AppLocalizations& l10n) {
        widget.set_tooltip_text(text(l10n));
    });
}

}  // namespace bramet
