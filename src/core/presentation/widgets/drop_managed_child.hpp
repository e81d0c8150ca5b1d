#pragma once

// Takes a managed child out of its container for good. In gtkmm a managed
// widget taken out of its container is not destroyed: it stays alive,
// floating, with every signal handler it connected (a page's handler of
// the language signal then runs after the screen that made it is gone).
// This hides and removes the child now and deletes it on the loop's next
// turn, ahead of the next input, so a widget may drop itself from inside
// its own event handler. Main thread only.

namespace Gtk {
class Container;
class Widget;
}  // namespace Gtk

namespace bramet {

void dropManagedChild(Gtk::Container& parent, Gtk::Widget& child);

}  // namespace bramet
