/*
 * Shows a child that may be wider than its room by shifting it left and fading each side where
 * content is hidden. Layout and scrolling both end in placeChild(), which measures the child again
 * and keeps the offset in range. range() rests on that measured width, so it is 0 until a visible
 * child has been placed. Drawing reads the offset and the range to choose the edges to fade.
 */
#include "core/presentation/widgets/clipped_strip.hpp"

#include <cairomm/pattern.h>

#include <algorithm>
#include <cmath>

namespace bramet {

int clippedStripRange(int naturalWidth, int roomWidth) { return std::max(0, naturalWidth - roomWidth); }

ClippedStrip::ClippedStrip(Gtk::Widget& child, int fadeWidth) : _fadeWidth(fadeWidth) {
    set_visible_window(false);
    add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
    add(child);
}

int ClippedStrip::range() const { return clippedStripRange(_childWidth, get_allocated_width()); }

// A minimum of 0 lets the parent make the strip narrower than the child's own minimum; the child's
// natural width is still passed on as a wish.
void ClippedStrip::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = 0;
    natural = 0;
    if (const auto* child = get_child(); child && child->get_visible()) {
        int childMinimum = 0;
        child->get_preferred_width(childMinimum, natural);
    }
}

void ClippedStrip::on_size_allocate(Gtk::Allocation& allocation) {
    // The base moves the input window; the child is then laid out again at
    // its own width, slid by the offset.
    Gtk::EventBox::on_size_allocate(allocation);
    placeChild();
}

void ClippedStrip::placeChild() {
    auto* child = get_child();
    if (!child || !child->get_visible()) return;
    const Gtk::Allocation room = get_allocation();
    int minimum = 0;
    int natural = 0;
    child->get_preferred_width(minimum, natural);
    _childWidth = std::max(natural, room.get_width());
    // Must follow the line above, since range() reads _childWidth. A 500 px child in 300 px has a
    // range of 200; when the room grows to 400, an offset of 200 falls to 100.
    _offset = std::clamp(_offset, 0, range());
    Gtk::Allocation placed(room.get_x() - _offset, room.get_y(), _childWidth, room.get_height());
    child->size_allocate(placed);
    // Nothing is drawn past the strip's own edges.
    set_clip(room);
}

void ClippedStrip::scrollTo(double x) {
    const int next = std::clamp(static_cast<int>(std::lround(x)), 0, range());
    if (next == _offset) return;
    _offset = next;
    placeChild();
    queue_draw();
}

bool ClippedStrip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    cr->save();
    cr->rectangle(0, 0, w, h);
    cr->clip();
    const bool cutStart = _offset > 0;
    const bool cutEnd = _offset < range();
    if (!cutStart && !cutEnd) {
        Gtk::EventBox::on_draw(cr);
        cr->restore();
        return false;
    }
    // Drawn into a group, then painted through a mask that is clear at each
    // cut edge and opaque a fade's width inside it.
    cr->push_group();
    Gtk::EventBox::on_draw(cr);
    cr->pop_group_to_source();
    // Half the width at most, so the two inner stops never cross: 24 px in 240 gives stops at 0.1
    // and 0.9, and in 40 px both fall at 0.5.
    const double fade = std::min<double>(_fadeWidth, w / 2);
    auto mask = Cairo::LinearGradient::create(0, 0, w > 0 ? w : 1, 0);
    const double stop = w > 0 ? fade / w : 0;
    mask->add_color_stop_rgba(0, 0, 0, 0, cutStart ? 0 : 1);
    mask->add_color_stop_rgba(stop, 0, 0, 0, 1);
    mask->add_color_stop_rgba(1 - stop, 0, 0, 0, 1);
    mask->add_color_stop_rgba(1, 0, 0, 0, cutEnd ? 0 : 1);
    cr->mask(mask);
    cr->restore();
    return false;
}

bool ClippedStrip::on_scroll_event(GdkEventScroll* event) {
    if (range() == 0) return false;
    constexpr double kStep = 48;
    const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
    double dx = 0;
    switch (event->direction) {
        case GDK_SCROLL_LEFT: dx = -kStep; break;
        case GDK_SCROLL_RIGHT: dx = kStep; break;
        case GDK_SCROLL_UP: dx = shift ? -kStep : 0; break;
        case GDK_SCROLL_DOWN: dx = shift ? kStep : 0; break;
        case GDK_SCROLL_SMOOTH: dx = (shift && event->delta_x == 0 ? event->delta_y : event->delta_x) * kStep; break;
    }
    if (dx == 0) return false;  // a vertical scroll belongs to the page
    scrollTo(_offset + dx);
    // Handled even at an end of the range, where scrollTo() changes nothing, so the page does not
    // start to move instead.
    return true;
}

}  // namespace bramet
