/*
 * Takes the window that holds a widget to full screen and back, keeping a weak pointer that GTK
 * nulls if the window is destroyed first, so that leave() can run late, even from the destructor.
 */
#include "features/song/presentation/focus_fullscreen.hpp"

#include <gtkmm/window.h>

namespace bramet {

FocusFullscreen::~FocusFullscreen() { leave(); }

void FocusFullscreen::forgetWindow() {
    if (!_window) return;
    // Without this, GTK would later write null to the address of _window, perhaps after this
    // object is gone.
    g_object_remove_weak_pointer(G_OBJECT(_window), reinterpret_cast<gpointer*>(&_window));
    _window = nullptr;
}

void FocusFullscreen::leave() {
    if (!_fullscreen) return;
    _fullscreen = false;
    if (_window && !_wasFullscreen.value_or(false)) gtk_window_unfullscreen(_window);
    forgetWindow();
    _wasFullscreen.reset();
}

void FocusFullscreen::enter(Gtk::Widget& screen) {
    if (_fullscreen) return;
    auto* window = dynamic_cast<Gtk::Window*>(screen.get_toplevel());
    if (!window || !window->get_is_toplevel()) return;
    auto gdk = window->get_window();
    // A window the user made full screen stays so when focus ends.
    _wasFullscreen = gdk && (gdk->get_state() & Gdk::WINDOW_STATE_FULLSCREEN);
    _fullscreen = true;
    _window = window->gobj();
    g_object_add_weak_pointer(G_OBJECT(_window), reinterpret_cast<gpointer*>(&_window));
    if (!*_wasFullscreen) window->fullscreen();
}

}  // namespace bramet
