/*
 * Detaches the child at once and leaves its deletion to a one-shot idle callback, so callers must
 * not delete it too.
 */
#include "core/presentation/widgets/drop_managed_child.hpp"

#include <glibmm/main.h>
#include <gtkmm/container.h>

namespace bramet {

void dropManagedChild(Gtk::Container& parent, Gtk::Widget& child) {
    child.hide();
    parent.remove(child);
    Gtk::Widget* gone = &child;
    Glib::signal_idle().connect_once([gone] { delete gone; }, Glib::PRIORITY_HIGH);
}

}  // namespace bramet
