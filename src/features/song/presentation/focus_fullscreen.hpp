#pragma once

// What focus mode asks of the window on the desktop: the window that holds
// the screen goes full screen on entering focus and back to how it was on
// leaving it, also when the screen is left in focus (it is no longer in
// that window then). The song screen and live mode share it. Main thread
// only.

#include <gtk/gtk.h>

#include <optional>

namespace Gtk {
class Widget;
}

namespace bramet {

class FocusFullscreen {
public:
    FocusFullscreen() = default;
    ~FocusFullscreen();
    FocusFullscreen(const FocusFullscreen&) = delete;
    FocusFullscreen& operator=(const FocusFullscreen&) = delete;

    // `screen` names the window; leaving needs none.
    void enter(Gtk::Widget& screen);
    void leave();
    bool asked() const { return _fullscreen; }

private:
    void forgetWindow();

    bool _fullscreen = false;
    std::optional<bool> _wasFullscreen;
    GtkWindow* _window = nullptr;  // weak: the window focus made full screen
};

}  // namespace bramet
