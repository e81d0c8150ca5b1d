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

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;

private:
    // The pill and its blurred shadow as the style draws them, drawn once
    // and kept while the island's height, scale, state and style stay: GTK
    // blurs a box-shadow anew on every frame, and the islands float over
    // pages that move under them.
    struct Plate {
        Cairo::RefPtr<Cairo::Surface> surface;
        int width = 0, height = 0;
        // The shadow's reach past the pill on each side.
        int left = 0, top = 0, right = 0, bottom = 0;
        int scale = 0;
        Gtk::StateFlags state{};
        // The kind of surface drawn on: the screen's, or a picture's.
        cairo_surface_type_t target = CAIRO_SURFACE_TYPE_IMAGE;
        bool sameAs(const Plate& o) const {
            return width == o.width && height == o.height && left == o.left && top == o.top && right == o.right &&
                   bottom == o.bottom && scale == o.scale && state == o.state && target == o.target;
        }
    };
    Plate _plate;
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
