#pragma once

// The editor's value chip: a field's value that opens its sheet, with a mark
// that clears it (none: no mark). Main thread only.

#include <functional>
#include <string>

#include <gtkmm/widget.h>

namespace bramet {

Gtk::Widget* valueChip(const std::string& name, const std::string& markup, const std::string& icon,
                       const std::string& clearTooltip, std::function<void()> open, std::function<void()> clear);

}  // namespace bramet
