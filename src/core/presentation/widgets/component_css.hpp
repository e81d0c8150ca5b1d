#pragma once

// The look of the shared components, as CSS over the theme's named colours.
// Installed once per screen, just below the theme's own provider: the
// theme's colours and rules win; where no theme is loaded (the gallery
// without one, a test) the fallbacks map each role to GTK's own colours.
// Main thread only.

namespace Gtk {
class Widget;
}

namespace bramet {

void installComponentCss(Gtk::Widget& anyWidget);

}  // namespace bramet
