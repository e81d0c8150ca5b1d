#pragma once

// The looks of the setlist screens and components, installed once per
// screen on its first realize. Main thread only.

#include <functional>
#include <string>

namespace Gtk {
class Button;
class Widget;
}

namespace bramet {

void installSetlistCss(Gtk::Widget& anyWidget);

// A round icon button with a Material Symbols glyph; its tooltip is also its
// screen-reader name. Managed.
Gtk::Button* setlistIconButton(const std::string& name, const std::string& glyph, const std::string& tooltip,
                               std::function<void()> onClick = {});

}  // namespace bramet
