#pragma once

// The round coloured badge of a settings row's icon: the tag colour pair of
// a pitch class in the current theme (black and white in the ink style), so
// each row keeps its own colour. Main thread only.

#include <string>

#include <gtkmm/widget.h>

namespace bramet {

struct ThemeData;

Gtk::Widget* makeSettingsBadge(const std::string& icon, int pitchClass, const ThemeData* theme);

}  // namespace bramet
