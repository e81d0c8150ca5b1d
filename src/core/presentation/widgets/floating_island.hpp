#pragma once

// The app's floating look. Main thread only.
//
// FloatingIsland: a pill-shaped raised bar holding a row of controls
// (surface-container colour, outlined in the ink style).
// FloatingScaffold: a page whose bars float over its body: the top bar pinned
// to the top edges, an optional bottom bar to the bottom. The body is not
// shifted: screens leave room for the bars themselves (list insets).
// SubPageAppBar: the top bar of a sub page: an island with a back button at
// the start and the title centred over the whole width.

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <string>

#include "l10n/app_localizations.hpp"

namespace Gtk {
class Label;
}

namespace bramet {

class FloatingIsland : public Gtk::Box {
public:
    enum class Size { fitChildren, fullWidth };
    // `innerSpace`: between the pill's edge and the row (2 px; 4 for the live island).
    explicit FloatingIsland(int innerSpace = 2, Size size = Size::fitChildren);
    void append(Gtk::Widget& child);

private:
    Gtk::Box _row;
};

class FloatingScaffold : public Gtk::Overlay {
public:
    // `topBarAsIs`: place the top bar without the edge spacing (the artist
    // screen's selection bar brings its own).
    FloatingScaffold(Gtk::Widget& body, Gtk::Widget* topBar, Gtk::Widget* bottomBar = nullptr,
                     bool topBarAsIs = false);

private:
    // The body's own window, under the bars' windows. Without it a window
    // the body makes later (a sheet built anew, a list's scroller) is shown
    // beside the bars' windows and so on top of them: the bars still draw,
    // but every click on them goes to the page under them.
    Gtk::EventBox _bodyLayer;
};

class SubPageAppBar : public Gtk::Overlay {
public:
    SubPageAppBar(const AppLocalizations& l10n, const std::string& title, std::function<void()> onBack);
    void setTitle(const std::string& title);

private:
    Gtk::Label* _title = nullptr;
};

}  // namespace bramet
