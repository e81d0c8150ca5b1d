#pragma once

// FadedScrollView: the scrolling body of a settings-style page under a
// floating top bar. The scrolled area starts `topInset` below the top, so
// nothing scrolls behind the bar, and rows scrolled up fade out over
// `fadeHeight` at its top instead of being cut.
// Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>

namespace bramet {

// Where the mask turns opaque, as a share of the area's height: the fade
// height over the height (a height that is not positive counts as 1), kept in 0..1.
double fadeStop(double fadeHeight, double height);

class FadedScrollView : public Gtk::EventBox {
public:
    explicit FadedScrollView(Gtk::Widget& child, int topInset = 48, int fadeHeight = 24);

    Gtk::ScrolledWindow& scrolled() { return _scrolled; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    int _topInset;
    int _fadeHeight;
    Gtk::ScrolledWindow _scrolled;
    Gtk::Box _column{Gtk::ORIENTATION_VERTICAL};
};

}  // namespace bramet
