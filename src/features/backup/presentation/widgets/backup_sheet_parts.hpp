#pragma once

// Small parts the backup sheets share: the filled and outlined buttons of the
// import-sheet style and a switch row with its title and subtitle. Main
// thread only.

#include <string>

#include <gtkmm/button.h>
#include <gtkmm/switch.h>

namespace Gtk {
class Box;
}

namespace bramet {

Gtk::Button* backupFilledButton(const std::string& label, const std::string& name);
Gtk::Button* backupOutlinedButton(const std::string& label, const std::string& name);
// A switch row named `name` (the switch carries the name).
Gtk::Box* backupSwitchRow(const std::string& name, const std::string& title, const std::string* subtitle,
                          bool value, Gtk::Switch*& out);

}  // namespace bramet
