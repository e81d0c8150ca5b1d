#pragma once

// The floating bottom bar: a pill with the library and setlists items (the
// selected one on the primary-container indicator, its icon opening beside
// its label) and the round search button. The row is centred from a width of
// 600 pixels; below that the pill and the button go to the two ends, closer
// together and with less room around the labels.
// Main thread only.

#include <functional>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include "core/layout/animator.hpp"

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
    // The selection indicator as drawn now, in the pill's coordinates.
    Gdk::Rectangle indicator() const;
    bool indicatorMoving() const { return _indicatorMove.running(); }
    // Whether item `index` shows its icon beside its label.
    bool iconOpen(int index) const { return (index == 0 ? _libraryParts : _setlistsParts).icon->get_reveal_child(); }

    static constexpr int kSelectionMs = 250;

private:
    struct ItemParts {
        Gtk::Revealer* icon;
        Gtk::Label* label;
    };
    ItemParts buildItem(Gtk::Button& button, const char* iconName);
    Gdk::Rectangle itemBox(int index) const;
    bool drawPill(const Cairo::RefPtr<Cairo::Context>& cr);

    std::function<void(int)> _onTap;
    // Takes the clicks on the pill between and around its items: the bar's
    // other room lets them through to what shows behind it.
    Gtk::EventBox _pillInput;
    Gtk::Box _pill{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Button _library;
    Gtk::Button _setlists;
    Gtk::Button _search;
    ItemParts _libraryParts{};
    ItemParts _setlistsParts{};
    int _current = -1;
    // The indicator moves from where it was to the selected item.
    Animator _indicatorMove{std::chrono::milliseconds(kSelectionMs), curves::easeOutCubic};
    Gdk::Rectangle _indicatorFrom;
};

}  // namespace bramet
