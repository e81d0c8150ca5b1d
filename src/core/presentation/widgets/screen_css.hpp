#pragma once

// Loads a widget family's CSS once per screen, just below the theme's own
// provider, so the theme's colours and rules win. `mark` names the family
// (the screen remembers which families it already has). Main thread only.

namespace Gtk {
class Widget;
}

namespace bramet {

void installScreenCss(Gtk::Widget& anyWidget, const char* mark, const char* css);

// The same at a priority of its own (GTK_STYLE_PROVIDER_PRIORITY_*). Every
// addition of a provider restyles each widget of the screen, so a family is
// never added twice.
void installScreenCss(Gtk::Widget& anyWidget, const char* mark, const char* css, unsigned priority);

}  // namespace bramet
