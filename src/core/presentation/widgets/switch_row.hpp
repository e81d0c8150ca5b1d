#pragma once

// A labelled switch row of the app's sheets: title (and a wrapped subtitle
// when given) at the start, the switch at the end. Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/switch.h>

#include <string>

namespace bramet {

// `titleClass` is the style class of the row's title; `out` receives the switch,
// named `name` and with the title as its tooltip.
Gtk::Box* switchRow(const std::string& name, const std::string& text, const std::string* subtitle,
                    Gtk::Switch*& out, const char* titleClass);

}  // namespace bramet
