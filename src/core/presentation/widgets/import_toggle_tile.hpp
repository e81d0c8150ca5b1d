#pragma once

// A switch row of the import-style sheets: icon, title, subtitle and a
// switch at the end; the whole row toggles. Main thread only.

#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/switch.h>

namespace bramet {

class ImportToggleTile : public Gtk::EventBox {
public:
    struct Parts {
        std::string iconName;
        std::string title;
        std::string subtitle;
        bool value = false;
        std::function<void(bool)> onChanged;  // a person's change only
    };
    explicit ImportToggleTile(Parts parts);

    bool value() const { return _switch.get_active(); }
    // Shows a value without calling onChanged.
    void show(bool value);
    Gtk::Switch& toggle() { return _switch; }

private:
    Gtk::Switch _switch;
    std::function<void(bool)> _onChanged;
    bool _quiet = false;
};

}  // namespace bramet
