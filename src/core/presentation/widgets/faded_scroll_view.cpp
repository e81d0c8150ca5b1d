#include "core/presentation/widgets/faded_scroll_view.hpp"

#include <cairomm/pattern.h>

#include <algorithm>

namespace bramet {

double fadeStop(double fadeHeight, double height) {
    const double h = height > 0 ? height : 1;
    return std::clamp(fadeHeight / h, 0.0, 1.0);
}

FadedScrollView::FadedScrollView(Gtk::Widget& child, int topInset, int fadeHeight)
    : _topInset(std::max(0, topInset)), _fadeHeight(fadeHeight) {
    set_name("faded_scroll_view");
    set_visible_window(false);
    _scrolled.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _scrolled.set_hexpand(true);
    _scrolled.set_vexpand(true);
    // The scrolled area itself starts below the bar: rows scrolled up leave
    // through the fade under it, never behind the title.
    _scrolled.set_margin_top(_topInset);
    _column.pack_start(child, Gtk::PACK_EXPAND_WIDGET);
    _scrolled.add(_column);
    add(_scrolled);
    _scrolled.show_all();
}

bool FadedScrollView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double h = get_allocated_height() - _topInset;
    // The content is drawn into a group, then painted through a mask that is
    // clear at the scrolled area's top edge and opaque from the fade height down.
    cr->push_group();
    Gtk::EventBox::on_draw(cr);
    cr->pop_group_to_source();
    auto mask = Cairo::LinearGradient::create(0, _topInset, 0, _topInset + (h > 0 ? h : 1));
    mask->add_color_stop_rgba(0, 0, 0, 0, 0);
    mask->add_color_stop_rgba(fadeStop(_fadeHeight, h), 0, 0, 0, 1);
    mask->add_color_stop_rgba(1, 0, 0, 0, 1);
    cr->mask(mask);
    return false;
}

}  // namespace bramet
