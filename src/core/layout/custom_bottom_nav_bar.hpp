#pragma once

// The floating bottom bar: a pill with the library and setlists items (the
// selected one on the primary-container indicator, its icon opening beside
// its label) and the round search button. The row is centred from a width of
// 600 pixels; below that the pill and the button go to the two ends.
// Main thread only.

#include <functional>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "l10n/app_messages.hpp"

namespace bramet {

class CustomBottomNavBar : public Gtk::Box {
public:
    CustomBottomNavBar(AppMessages& messages, std::function<void(int)> onTap, std::function<void()> onSearch);

    void setCurrentIndex(int index);
    int currentIndex() const { return _current; }
    // Centred at 600 pixels and more, spread below.
    void setMediaWidth(int width);
    bool centred() const { return get_halign() == Gtk::ALIGN_CENTER; }

    static constexpr int kCentredFromWidth = 600;

    Gtk::Button& item(int index) { return index == 0 ? _library : _setlists; }
    Gtk::Button& searchButton() { return _search; }

private:
    struct ItemParts {
        Gtk::Label* icon;
        Gtk::Label* label;
    };
    ItemParts buildItem(Gtk::Button& button, const char* iconName);

    std::function<void(int)> _onTap;
    Gtk::Box _pill{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Button _library;
    Gtk::Button _setlists;
    Gtk::Button _search;
    ItemParts _libraryParts{};
    ItemParts _setlistsParts{};
    int _current = -1;
};

}  // namespace bramet
