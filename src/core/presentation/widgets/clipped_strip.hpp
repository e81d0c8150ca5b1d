#pragma once

// ClippedStrip: one row of content wider than the room it is given, such as
// a line of chips. It asks for no width of its own, lays its child out at the
// child's natural width, cuts what does not fit and fades the cut edges. A
// horizontal scroll (a touchpad swipe, or the wheel with Shift) slides the
// content; a plain vertical scroll is left to the page around it. Far lighter
// than a scrolled window per row. Main thread only.

#include <gtkmm/eventbox.h>

namespace bramet {

// How far the content may slide: its natural width beyond the room, or 0.
int clippedStripRange(int naturalWidth, int roomWidth);

class ClippedStrip : public Gtk::EventBox {
public:
    // fadeWidth: the width of the fade at a cut edge.
    explicit ClippedStrip(Gtk::Widget& child, int fadeWidth = 24);

    int offset() const { return _offset; }
    // Slides the content to x pixels from its start, kept within the range.
    void scrollTo(double x);
    int range() const;

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_scroll_event(GdkEventScroll* event) override;

private:
    void placeChild();

    int _fadeWidth;
    int _offset = 0;
    int _childWidth = 0;
};

}  // namespace bramet
