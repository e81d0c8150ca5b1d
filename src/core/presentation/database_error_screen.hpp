#pragma once

// What shows instead of the app when the library database cannot be opened:
// a red error icon, two lines of text and a focused "Retry". English only,
// GTK's own look: nothing of the app (settings, texts, theme) is available.
// Main thread only.

#include <functional>

#include <gtkmm/box.h>
#include <gtkmm/button.h>

namespace bramet {

class DatabaseErrorScreen : public Gtk::Box {
public:
    explicit DatabaseErrorScreen(std::function<void()> retry);

    Gtk::Button& retryButton() { return _retry; }

protected:
    void on_map() override;

private:
    Gtk::Button _retry;
    std::function<void()> _onRetry;
};

}  // namespace bramet
