#pragma once

// The look of the pedal page and its sheets, in the theme's named colours so
// light, dark and the ink style follow at once. Main thread only.

namespace Gtk {
class Widget;
}

namespace bramet {

// Gives `widget` and everything inside it the pedal styles.
void addPedalCss(Gtk::Widget& widget);

}  // namespace bramet
