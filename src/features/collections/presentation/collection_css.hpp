#pragma once

// The look of the collection pill, cards, rows and pills, once per screen,
// over the theme's named colours. Main thread only.

namespace Gtk {
class Widget;
}

namespace bramet {

void installCollectionCss(Gtk::Widget& anyWidget);

}  // namespace bramet
