#pragma once

// RightClickAsLongPress: the secondary mouse button as a desktop user's way
// to what a long press does (the menu of a song row, a setlist row). Without
// an action the child comes back as it is, so its own right clicks stay its
// own; the child's long press is never touched. Main thread only.

#include <gtkmm/eventbox.h>
#include <gtkmm/gesturemultipress.h>

#include <functional>

namespace bramet {

class RightClickAsLongPress : public Gtk::EventBox {
public:
    RightClickAsLongPress(Gtk::Widget& child, std::function<void()> onLongPress);

private:
    std::function<void()> _onLongPress;
    Glib::RefPtr<Gtk::GestureMultiPress> _secondary;
};

// `child` itself when there is no action, else `child` in a managed wrapper.
Gtk::Widget& rightClickAsLongPress(Gtk::Widget& child, std::function<void()> onLongPress);

}  // namespace bramet
