#include "core/layout/two_pane.hpp"

#include <algorithm>
#include <cmath>

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/layout/snapshot_layer.hpp"

namespace bramet {

namespace {

Gdk::RGBA themeColor(Gtk::Widget& widget, std::initializer_list<const char*> names, Gdk::RGBA fallback) {
    Gdk::RGBA color;
    for (const char* name : names) {
        if (widget.get_style_context()->lookup_color(name, color)) return color;
    }
    return fallback;
}

Gdk::RGBA black() {
    Gdk::RGBA c;
    c.set_rgba(0, 0, 0, 1);
    return c;
}

}  // namespace

TwoPaneLayout::TwoPaneLayout(PaneTab tab, PaneExpandedNotifier& expanded, Gtk::Widget& list, Gtk::Widget& pane,
                             std::string listIdentity)
    : _tab(tab),
      _expandedNotifier(expanded),
      _list(&list),
      _pane(tab),
      _identity(std::move(listIdentity)),
      _expanded(expanded.get()),
      _animator(std::chrono::milliseconds(kMoveMs), curves::linear) {
    set_has_window(false);
    set_redraw_on_allocate(false);
    set_name("two_pane");
    set_hexpand(true);
    set_vexpand(true);
    _pane.add(pane);
    pane.show();
    _pane.show();
    _list->set_parent(*this);
    _list->show();
    _pane.set_parent(*this);
    _expandedConnection = expanded.signalChanged().connect([this](const bool& value) { onExpandedChanged(value); });
    updateListShown();
}

TwoPaneLayout::~TwoPaneLayout() {
    _expandedConnection.disconnect();
    _slideConnection.disconnect();
    _collapseIdle.disconnect();
    _animator.stop();
    dropPictures();
    // The list is managed: destroying it removes it (on_remove) and deletes it.
    if (_list) gtk_widget_destroy(GTK_WIDGET(_list->gobj()));
    if (_pane.get_parent()) _pane.unparent();
}

PaneFrame TwoPaneLayout::frame() const {
    PaneFrameInput in;
    in.width = get_allocated_width();
    in.height = get_allocated_height();
    in.expanded = _expanded;
    in.move = _move;
    in.value = _move ? _animator.value() : 1.0;
    in.slide = _slide ? _slide->slide().get() : 0.0;
    in.oldRightWidth = _oldRightWidth;
    return paneFrame(in);
}

void TwoPaneLayout::setPaneEmpty(bool empty) {
    _paneEmpty = empty;
    if (!empty || !_expanded) return;
    // An empty pane is never widened: show the list now and reset the tab's
    // value after this frame (not while its holder may be emitting).
    _animator.stop();
    _move.reset();
    dropPictures();
    _expanded = false;
    updateListShown();
    queue_resize();
    _collapseIdle.disconnect();
    _collapseIdle = Glib::signal_idle().connect([this] {
        _expandedNotifier.collapse();
        return false;
    });
}

void TwoPaneLayout::setList(Gtk::Widget& list, std::string identity) {
    if (&list == _list) return;
    bool shift = identity != _identity && Animator::animationsEnabled();
    if (shift) start(identity == "list" ? PaneMove::shiftBack : PaneMove::shiftForward);
    _identity = std::move(identity);
    // Destroyed, not only unparented: gtkmm keeps an unparented managed
    // widget alive. on_remove forgets it.
    gtk_widget_destroy(GTK_WIDGET(_list->gobj()));
    _list = &list;
    _list->set_parent(*this);
    _list->show();
    updateListShown();
    queue_resize();
}

void TwoPaneLayout::onExpandedChanged(bool value) {
    if (value == _expanded) return;
    if (Animator::animationsEnabled() && !_paneEmpty) start(value ? PaneMove::expand : PaneMove::collapse);
    _expanded = value;
    updateListShown();
    queue_resize();
}

void TwoPaneLayout::start(PaneMove move) {
    dropPictures();
    _move = move;
    if (move == PaneMove::shiftForward || move == PaneMove::shiftBack) {
        _oldLeft = takePicture(*_list);
    } else {
        // The list stays as it is while it shrinks or grows under the pane.
        _listPicture = takePicture(*_list);
    }
    _oldRight = takePicture(_pane);
    _oldRightWidth = _pane.get_allocated_width() > 1 ? _pane.get_allocated_width() : 0;
    auto tick = [this](double) { queue_draw(); };
    auto done = [this] {
        _move.reset();
        dropPictures();
        updateListShown();
        queue_draw();
    };
    updateListShown();
    if (_byHand) {
        _animator.startManual(tick, done);
    } else {
        _animator.start(*this, tick, done);
    }
}

void TwoPaneLayout::dropPictures() {
    _oldLeft.clear();
    _oldRight.clear();
    _listPicture.clear();
    _oldRightWidth = 0;
}

void TwoPaneLayout::updateListShown() {
    // Hidden exactly when widened and still: unmapped, so neither painted,
    // reached by the pointer nor animated.
    bool shown = !(_expanded && !_move);
    if (_list->get_child_visible() != shown) _list->set_child_visible(shown);
}

void TwoPaneLayout::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    // The list may be replaced by the callback (destroy): read both first.
    GtkWidget* list = _list ? GTK_WIDGET(_list->gobj()) : nullptr;
    GtkWidget* pane = _pane.get_parent() ? GTK_WIDGET(_pane.gobj()) : nullptr;
    if (list) callback(list, data);
    if (pane) callback(pane, data);
}

void TwoPaneLayout::on_add(Gtk::Widget*) {
    g_warning("TwoPaneLayout takes its list and pane in its constructor");
}

void TwoPaneLayout::on_remove(Gtk::Widget* child) {
    if (child == _list) {
        _list->unparent();
        _list = nullptr;
    } else if (child == &_pane) {
        _pane.unparent();
    }
}

GType TwoPaneLayout::child_type_vfunc() const { return G_TYPE_NONE; }

Gtk::SizeRequestMode TwoPaneLayout::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }

void TwoPaneLayout::get_preferred_width_vfunc(int& minimum, int& natural) const {
    int m = 0, n = 0;
    _pane.get_preferred_width(m, n);
    minimum = 0;
    natural = listColumnWidth(0) + 1 + n;
}

// The layout fills what the window gives it and each side scrolls or clips
// on its own, so it asks for no height: measuring the sides without a width
// would lay every wrapped text out at its narrowest for nothing (the window
// keeps its own minimum size), and the sides are measured once at their
// column widths when they are placed.
void TwoPaneLayout::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
}

void TwoPaneLayout::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    get_preferred_height_vfunc(minimum, natural);
}

void TwoPaneLayout::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void TwoPaneLayout::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    PaneFrameInput in;
    in.width = allocation.get_width();
    in.height = allocation.get_height();
    in.expanded = _expanded;
    PaneFrame f = paneFrame(in);
    int x = allocation.get_x(), y = allocation.get_y(), h = allocation.get_height();
    // Each side is laid out at its own column size, once; the moves only
    // draw it elsewhere.
    // A side never gets less than its minimum width: for the frame between
    // a narrowing window and the move to the narrow form the pane's column is
    // almost nothing, and a squeezed side hands its children negative sizes.
    // The surplus lies past the window's edge and is clipped.
    auto place = [h](Gtk::Widget& child, int cx, int cy, int column) {
        int m = 0, n = 0;
        child.get_preferred_width(m, n);
        const int width = std::max(column, m);
        int mh = 0, nh = 0;
        child.get_preferred_height_for_width(width, mh, nh);
        Gtk::Allocation a(cx, cy, width, std::max(h, mh));
        child.size_allocate(a);
    };
    if (_list) place(*_list, x, y, static_cast<int>(f.listWidth));
    place(_pane, x + static_cast<int>(f.paneLeft), y, std::max(1, static_cast<int>(f.paneWidth)));
}

void TwoPaneLayout::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
    Gtk::Container::on_hierarchy_changed(previousToplevel);
    PaneTabSlide* slide = PaneTabSlide::of(*this);
    if (slide == _slide) return;
    _slideConnection.disconnect();
    _slide = slide;
    if (_slide) _slideConnection = _slide->slide().signalChanged().connect([this](const double&) { queue_draw(); });
}

void TwoPaneLayout::paintPicture(const Cairo::RefPtr<Cairo::Context>& cr,
                                 const Cairo::RefPtr<Cairo::ImageSurface>& picture, const PanePicture& at,
                                 double height) const {
    if (!picture || at.width <= 0 || at.opacity <= 0) return;
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(picture->cobj(), &sx, &sy);
    double pw = picture->get_width() / sx, ph = picture->get_height() / sy;
    if (pw <= 0 || ph <= 0) return;
    cr->save();
    cr->rectangle(at.x, 0, at.width, height);
    cr->clip();
    if (at.width == pw && height == ph) {
        // Not stretched: a copy at whole pixels, no resampling.
        cr->set_source(picture, std::round(at.x), 0);
    } else {
        cr->translate(at.x, 0);
        cr->scale(at.width / pw, height / ph);
        cr->set_source(picture, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_BILINEAR);
    }
    cr->paint_with_alpha(at.opacity);
    cr->restore();
}

void TwoPaneLayout::paintPane(const Cairo::RefPtr<Cairo::Context>& cr, const PaneFrame& f, double height) {
    double W = get_allocated_width();
    double d = f.boxLeft;
    if (f.shadow) {
        // The box's shadow to its left: offset -12, blur 32, at 18 %.
        Gdk::RGBA shadow = themeColor(*this, {"shadow"}, black());
        auto gradient = Cairo::LinearGradient::create(d - 44, 0, d, 0);
        const double stops[][2] = {{0, 0}, {0.36, 0.04}, {0.73, 0.5}, {1, 0.78}};
        for (const auto& s : stops) {
            gradient->add_color_stop_rgba(s[0], shadow.get_red(), shadow.get_green(), shadow.get_blue(),
                                          0.18 * s[1]);
        }
        cr->save();
        cr->rectangle(d - 44, 0, 44, height);
        cr->set_source(gradient);
        cr->fill();
        cr->restore();
    }
    cr->save();
    cr->rectangle(d, 0, W - d, height);
    cr->clip();
    // Whole pixels: live content drawn at a fractional offset costs far more.
    cr->translate(std::round(d + f.contentOffset - f.paneLeft), 0);
    propagate_draw(_pane, cr);
    cr->restore();
    if (f.paneFade) paintPicture(cr, _oldRight, *f.paneFade, height);
}

bool TwoPaneLayout::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    PaneFrame f = frame();
    double W = get_allocated_width(), H = get_allocated_height();
    double L = f.listWidth;
    cr->save();
    cr->rectangle(0, 0, W, H);
    cr->clip();

    if (_list && !f.listHidden && _list->get_child_visible()) {
        cr->save();
        cr->rectangle(0, 0, L, H);
        cr->clip();
        cr->translate(std::round(f.listOffset), 0);
        if (f.listScale != 1) {
            cr->translate(L / 2, H / 2);
            cr->scale(f.listScale, f.listScale);
            cr->translate(-L / 2, -H / 2);
        }
        if (f.listScale != 1 && _listPicture) {
            // Scaled, the list is drawn from its picture: text drawn live at a
            // new scale on every frame would be rasterized anew each time.
            paintPicture(cr, _listPicture, PanePicture{0, L, 1}, H);
        } else if (f.listOpacity < 1) {
            cr->push_group();
            propagate_draw(*_list, cr);
            cr->pop_group_to_source();
            cr->paint_with_alpha(std::max(0.0, f.listOpacity));
        } else {
            propagate_draw(*_list, cr);
        }
        cr->restore();
    }
    if (f.scrimAlpha > 0) {
        Gdk::RGBA scrim = themeColor(*this, {"scrim"}, black());
        cr->set_source_rgba(scrim.get_red(), scrim.get_green(), scrim.get_blue(), f.scrimAlpha);
        cr->rectangle(0, 0, L, H);
        cr->fill();
    }
    if (f.dividerOpacity > 0) {
        Gdk::RGBA line = themeColor(*this, {"divider", "outline_variant", "borders"}, black());
        cr->set_source_rgba(line.get_red(), line.get_green(), line.get_blue(), line.get_alpha() * f.dividerOpacity);
        cr->rectangle(L, 0, 1, H);
        cr->fill();
    }
    if (f.picturesOverPane) paintPane(cr, f, H);
    if (f.oldLeft) paintPicture(cr, _oldLeft, *f.oldLeft, H);
    if (f.oldRight) paintPicture(cr, _oldRight, *f.oldRight, H);
    if (!f.picturesOverPane) paintPane(cr, f, H);
    cr->restore();
    return true;
}

}  // namespace bramet
