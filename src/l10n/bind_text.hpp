#pragma once

// Live relabelling: a widget's text follows the app's message set. The text is
// set at once and again on every language switch; the connection dies with
// the widget. Main thread only.

#include <functional>
#include <string>

#include "l10n/app_messages.hpp"

namespace Gtk {
class Button;
class Label;
class Widget;
}  // namespace Gtk

namespace bramet {

using MessageText = std::function<std::string(const AppLocalizations&)>;

void bindText(Gtk::Label& label, AppMessages& messages, MessageText text);
void bindText(Gtk::Button& button, AppMessages& messages, MessageText text);
void bindTooltip(Gtk::Widget& widget, AppMessages& messages, MessageText text);

// Anything else that depends on the language (accessible names, placeholder
// texts, cairo-painted labels): runs now and on every switch while the widget lives.
void onMessages(Gtk::Widget& widget, AppMessages& messages, std::function<void(const AppLocalizations&)> apply);

}  // namespace bramet
