#include "core/presentation/widgets/reorderable_list.hpp"

#include <algorithm>
#include <cmath>

#include <gdk/gdkkeysyms.h>
#include <gdkmm/frameclock.h>
#include <gdkmm/general.h>
#include <gdkmm/seat.h>
#include <gdkmm/window.h>
#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include "core/layout/animator.hpp"
#include "core/theme/app_icon.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/component_css.hpp"

namespace bramet {

namespace {

using namespace std::chrono_literals;

// A swipe past this share of the row's width removes it on release, as the
// touch toolkits do by default.
constexpr double kDismissThreshold = 0.4;
// Pixels a second per pixel the dragged row reaches past an edge.
constexpr double kEdgeSpeedFactor = 50;
// One wheel step during a drag.
constexpr double kWheelStep = 64;

}  // namespace

double reorderEdgeScrollSpeed(double pointerY, double viewportHeight, double rowHeight) {
    if (!(viewportHeight > 0)) return 0;
    // The held row reaches a row's height from the pointer toward the edge
    // (the pointer may be anywhere on its handle); not past both edges at
    // once in a viewport shorter than a row.
    const double reach = std::max(rowHeight, 1.0);
    const double above = std::min(reach - pointerY, viewportHeight / 2);
    const double below = std::min(pointerY + reach - viewportHeight, viewportHeight / 2);
    if (above > 0) return -kEdgeSpeedFactor * above;
    if (below > 0) return kEdgeSpeedFactor * below;
    return 0;
}

OnScreenColumn::OnScreenColumn() : Glib::ObjectBase("BrametOnScreenColumn") { set_has_window(false); }

OnScreenColumn::~OnScreenColumn() { _scrolled.disconnect(); }

void OnScreenColumn::append(Gtk::Widget& row) {
    _rows.push_back(&row);
    row.set_parent(*this);
    // Mapped once a layout finds it near the screen.
    row.set_child_visible(false);
    if (row.get_visible()) queue_resize();
}

void OnScreenColumn::moveTo(Gtk::Widget& row, int position) {
    auto it = std::find(_rows.begin(), _rows.end(), &row);
    if (it == _rows.end()) return;
    const auto from = static_cast<std::size_t>(it - _rows.begin());
    const auto to = static_cast<std::size_t>(std::clamp(position, 0, static_cast<int>(_rows.size()) - 1));
    if (from == to) return;
    _rows.erase(it);
    _rows.insert(_rows.begin() + static_cast<std::ptrdiff_t>(to), &row);
    // Only this column is measured again: every row keeps its cached size.
    // Nothing is repainted for it: a row that moves repaints where it was
    // and where it goes when it is laid out, and a whole repaint here would
    // paint every row near the screen again on each step of a drag.
    queue_resize_no_redraw();
}

std::optional<OnScreenColumn::Span> OnScreenColumn::spanOf(const Gtk::Widget& row) const {
    for (std::size_t i = 0; i < _rows.size() && i < _spans.size(); ++i) {
        if (_rows[i] == &row) {
            if (!row.get_visible()) return std::nullopt;
            return _spans[i];
        }
    }
    return std::nullopt;
}

void OnScreenColumn::on_add(Gtk::Widget* widget) {
    if (widget) append(*widget);
}

void OnScreenColumn::on_remove(Gtk::Widget* widget) {
    auto it = std::find(_rows.begin(), _rows.end(), widget);
    if (it == _rows.end()) return;
    const bool shown = widget->get_visible();
    const auto at = static_cast<std::size_t>(it - _rows.begin());
    _rows.erase(it);
    if (at < _spans.size()) _spans.erase(_spans.begin() + static_cast<std::ptrdiff_t>(at));
    if (widget == _pinned) _pinned = nullptr;
    widget->unparent();
    if (shown) queue_resize();
}

void OnScreenColumn::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    // The callback may remove the row it is given.
    const auto rows = _rows;
    for (auto* row : rows) callback(row->gobj(), data);
}

GType OnScreenColumn::child_type_vfunc() const { return Gtk::Widget::get_type(); }

Gtk::SizeRequestMode OnScreenColumn::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void OnScreenColumn::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    for (auto* row : _rows) {
        if (!row->get_visible()) continue;
        int min = 0;
        int nat = 0;
        row->get_preferred_width(min, nat);
        minimum = std::max(minimum, min);
        natural = std::max(natural, nat);
    }
}

void OnScreenColumn::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    // Every row is laid out at its natural height, so that is what the column needs.
    minimum = natural = 0;
    for (auto* row : _rows) {
        if (!row->get_visible()) continue;
        int min = 0;
        int nat = 0;
        row->get_preferred_height_for_width(width, min, nat);
        natural += nat;
    }
    minimum = natural;
}

void OnScreenColumn::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    for (auto* row : _rows) {
        if (!row->get_visible()) continue;
        int min = 0;
        int nat = 0;
        row->get_preferred_height(min, nat);
        natural += nat;
    }
    minimum = natural;
}

void OnScreenColumn::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

std::optional<std::pair<int, int>> OnScreenColumn::wanted(const Gtk::Allocation& allocation) {
    GtkWidget* found = gtk_widget_get_ancestor(GTK_WIDGET(gobj()), GTK_TYPE_VIEWPORT);
    if (!found) {
        watch({});
        return std::nullopt;
    }
    // The adjustment counts in the viewport's own window; rows of a widget
    // with a window of its own in between would count in that one: then
    // every row is laid out.
    for (GtkWidget* up = gtk_widget_get_parent(GTK_WIDGET(gobj())); up && up != found; up = gtk_widget_get_parent(up)) {
        if (gtk_widget_get_has_window(up)) {
            watch({});
            return std::nullopt;
        }
    }
    auto* viewport = Glib::wrap(GTK_VIEWPORT(found));
    auto adjustment = viewport->get_vadjustment();
    if (!adjustment) return std::nullopt;
    watch(adjustment);
    double page = adjustment->get_page_size();
    if (page <= 0) page = std::max(viewport->get_allocated_height(), 1);
    // A page above and below what shows: a short scroll needs no layout.
    const double top = adjustment->get_value() - allocation.get_y();
    return std::make_pair(static_cast<int>(top - page), static_cast<int>(top + 2 * page) + 1);
}

void OnScreenColumn::watch(Glib::RefPtr<Gtk::Adjustment> adjustment) {
    if (adjustment == _adjustment) return;
    _scrolled.disconnect();
    _adjustment = std::move(adjustment);
    if (_adjustment) _scrolled = _adjustment->signal_value_changed().connect(sigc::mem_fun(*this, &OnScreenColumn::scrolled));
}

void OnScreenColumn::scrolled() {
    if (!_covered || !_adjustment) return;
    const double top = _adjustment->get_value() - get_allocation().get_y();
    const double bottom = top + _adjustment->get_page_size();
    if (top >= _covered->first && bottom <= _covered->second) return;
    queue_allocate();
}

void OnScreenColumn::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    const int width = allocation.get_width();
    _spans.assign(_rows.size(), Span{});
    int top = 0;
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        Gtk::Widget* row = _rows[i];
        _spans[i].top = top;
        if (!row->get_visible()) continue;
        int min = 0;
        int nat = 0;
        row->get_preferred_height_for_width(width, min, nat);
        _spans[i].height = nat;
        top += nat;
    }
    _covered = wanted(allocation);
    // The row holding the focus stays, wherever it is.
    Gtk::Widget* focused = nullptr;
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        focused = window->get_focus();
        while (focused && focused->get_parent() != this) focused = focused->get_parent();
    }
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        Gtk::Widget* row = _rows[i];
        if (!row->get_visible()) continue;
        const Span span = _spans[i];
        const bool near = !_covered || row == focused || row == _pinned ||
                          (span.top < _covered->second && span.top + span.height > _covered->first);
        if (!near) {
            if (row->get_child_visible()) row->set_child_visible(false);
            continue;
        }
        if (!row->get_child_visible()) row->set_child_visible(true);
        placeRow(i);
    }
}

void OnScreenColumn::placeRow(std::size_t index) {
    if (index >= _spans.size()) return;
    const Gtk::Allocation allocation = get_allocation();
    Gtk::Allocation place(allocation.get_x(), allocation.get_y() + _spans[index].top, allocation.get_width(),
                          _spans[index].height);
    _rows[index]->size_allocate(place);
}

bool OnScreenColumn::on_focus(Gtk::DirectionType direction) {
    // GTK's own walk skips unmapped rows and goes by allocations, which rows
    // off screen do not have: the rows go in their order here.
    const bool forward = direction == Gtk::DIR_TAB_FORWARD || direction == Gtk::DIR_DOWN;
    const bool backward = direction == Gtk::DIR_TAB_BACKWARD || direction == Gtk::DIR_UP;
    if (!forward && !backward) return Gtk::Container::on_focus(direction);
    const int count = static_cast<int>(_rows.size());
    const int step = forward ? 1 : -1;
    int next = forward ? 0 : count - 1;
    if (Gtk::Widget* current = get_focus_child()) {
        if (current->child_focus(direction)) return true;
        const auto it = std::find(_rows.begin(), _rows.end(), current);
        if (it == _rows.end()) return false;
        next = static_cast<int>(it - _rows.begin()) + step;
    }
    for (; next >= 0 && next < count; next += step) {
        const auto index = static_cast<std::size_t>(next);
        Gtk::Widget* row = _rows[index];
        if (!row->get_visible()) continue;
        const bool away = !row->get_child_visible();
        if (away) {
            row->set_child_visible(true);
            placeRow(index);
        }
        if (row->child_focus(direction)) {
            // The next layout keeps it: it holds the focus now.
            if (away) queue_allocate();
            return true;
        }
        if (away) row->set_child_visible(false);
    }
    return false;
}

// One row's frame: focusable, slides its row sideways over the delete
// background while swiped, and collapses before the row is removed.
class ReorderableRowFrame : public Gtk::EventBox {
public:
    ReorderableRowFrame(ReorderableList& list, ReorderableList::Row row)
        : _list(list), _row(std::move(row)) {
        set_visible_window(false);
        set_can_focus(true);
        add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                   Gdk::SMOOTH_SCROLL_MASK | Gdk::SCROLL_MASK | Gdk::TOUCH_MASK | Gdk::KEY_PRESS_MASK);
        get_style_context()->add_class("bramet-reorderable-row");
        if (!_row.key.empty()) set_name("dismiss_" + _row.key);
        add(*_row.widget);
        if (_row.handle) attachHandle(*_row.handle);
        if (_row.onDismiss) {
            _swipe = Gtk::GestureDrag::create(*this);
            _swipe->set_touch_only(true);
            _swipe->set_propagation_phase(Gtk::PHASE_BUBBLE);
            _swipe->signal_drag_update().connect([this](double dx, double dy) {
                if (!_swiping && std::abs(dx) > 8 && std::abs(dx) > std::abs(dy)) _swiping = true;
                if (_swiping) setSlide(towardStart(dx));
            });
            _swipe->signal_drag_end().connect([this](double, double) {
                if (_swiping) releaseSwipe();
            });
        }
    }

    ~ReorderableRowFrame() override { _scrollPause.disconnect(); }

    const ReorderableList::Row& row() const { return _row; }
    bool draggable() const { return _row.handle != nullptr; }
    bool dismissing() const { return _dismissing; }

    // A slide to the start edge (negative in a left-to-right layout) in pixels.
    void setSlide(double offset) {
        _slide = std::min(0.0, offset);
        queue_resize();
    }

    void dismiss() {
        if (_dismissing || !_row.onDismiss) return;
        _dismissing = true;
        const double from = _slide;
        const double width = std::max(1, get_allocated_width());
        _motion = std::make_unique<Animator>(200ms, curves::easeOutCubic);
        _motion->start(
            *this, [this, from, width](double t) { setSlide(from + (-width - from) * t); },
            [this] {
                _motion = std::make_unique<Animator>(300ms, curves::easeOutCubic);
                _motion->start(
                    *this,
                    [this](double t) {
                        _collapse = t;
                        queue_resize();
                    },
                    [this] {
                        // Keep the callback: the owner's setRows may drop this frame.
                        auto onDismiss = _row.onDismiss;
                        onDismiss();
                    });
            });
    }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override {
        Gtk::EventBox::on_size_allocate(allocation);
        if (Gtk::Widget* child = get_child(); child && _slide != 0) {
            Gtk::Allocation shifted = child->get_allocation();
            shifted.set_x(shifted.get_x() + static_cast<int>(std::lround(directed(_slide))));
            child->size_allocate(shifted);
        }
    }

    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        Gtk::EventBox::get_preferred_height_vfunc(minimum, natural);
        scale(minimum, natural);
    }

    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        Gtk::EventBox::get_preferred_height_for_width_vfunc(width, minimum, natural);
        scale(minimum, natural);
    }

    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const int width = get_allocated_width();
        const int height = get_allocated_height();
        cr->save();
        cr->rectangle(0, 0, width, height);
        cr->clip();
        if (_slide < 0) drawDeleteBackground(cr, width, height);
        // Input-only frames draw no CSS of their own: the focus ring and the
        // lifted look of a dragged row come from here.
        get_style_context()->render_background(cr, 0, 0, width, height);
        Gtk::EventBox::on_draw(cr);
        cr->restore();
        return false;
    }

    bool on_key_press_event(GdkEventKey* event) override {
        if (_list.onRowKey(this, event)) return true;
        return Gtk::EventBox::on_key_press_event(event);
    }

    bool on_scroll_event(GdkEventScroll* event) override {
        // A touchpad's two-finger swipe arrives as smooth scrolling, a tilted
        // wheel as steps left or right: only sideways ones are ours, so the
        // list still scrolls up and down.
        if (!_row.onDismiss || _dismissing) return Gtk::EventBox::on_scroll_event(event);
        double dx = 0;
        if (event->direction == GDK_SCROLL_SMOOTH) {
            if (gdk_event_is_scroll_stop_event(reinterpret_cast<GdkEvent*>(event))) {
                _scrollPause.disconnect();
                if (!_swiping) return false;
                releaseSwipe();
                return true;
            }
            if (!_swiping && std::abs(event->delta_x) <= std::abs(event->delta_y)) return false;
            dx = event->delta_x * 10;
        } else if (event->direction == GDK_SCROLL_LEFT || event->direction == GDK_SCROLL_RIGHT) {
            dx = event->direction == GDK_SCROLL_RIGHT ? 24 : -24;
        } else {
            return Gtk::EventBox::on_scroll_event(event);
        }
        _swiping = true;
        // Content follows the fingers: fingers moving toward the start scroll toward the end.
        setSlide(_slide + towardStart(-dx));
        // A wheel never says it stopped: a pause ends its swipe.
        _scrollPause.disconnect();
        _scrollPause = Glib::signal_timeout().connect(
            [this] {
                if (_swiping && !_dismissing) releaseSwipe();
                return false;
            },
            250);
        return true;
    }

private:
    void attachHandle(Gtk::EventBox& handle) {
        // While the handle is held every pointer event goes to its window,
        // and only those its mask names get through: the wheel too, so it
        // scrolls the list during a drag.
        handle.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                          Gdk::TOUCH_MASK | Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
        _handleDrag = Gtk::GestureDrag::create(handle);
        // Capture: a press on the handle is the drag's alone, never a tap on the row.
        _handleDrag->set_propagation_phase(Gtk::PHASE_CAPTURE);
        _handleDrag->signal_drag_begin().connect([this, &handle](double x, double y) {
            _handleDrag->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
            _list.beginDrag(this);
            _list.updateDrag(listY(handle, x, y));
        });
        // The handle travels with its row, so the gesture's offsets (in the
        // handle's moving frame) would drift: read the point where it is now.
        _handleDrag->signal_drag_update().connect([this, &handle](double, double) {
            double x = 0;
            double y = 0;
            if (_handleDrag->get_point(_handleDrag->get_last_updated_sequence(), x, y)) {
                _list.updateDrag(listY(handle, x, y));
            }
        });
        _handleDrag->signal_drag_end().connect([this](double, double) { _list.endDrag(); });
        // A plain click on the handle ends here too.
        handle.signal_button_press_event().connect([](GdkEventButton*) { return true; }, false);
        handle.signal_button_release_event().connect([](GdkEventButton*) { return true; }, false);
    }

    double listY(Gtk::Widget& handle, double x, double y) {
        int lx = 0;
        int ly = 0;
        handle.translate_coordinates(_list, static_cast<int>(x), static_cast<int>(y), lx, ly);
        return ly;
    }

    double towardStart(double dx) const { return get_direction() == Gtk::TEXT_DIR_RTL ? -dx : dx; }
    double directed(double slide) const { return get_direction() == Gtk::TEXT_DIR_RTL ? -slide : slide; }

    void releaseSwipe() {
        _swiping = false;
        const double width = std::max(1, get_allocated_width());
        if (-_slide >= width * kDismissThreshold) {
            dismiss();
            return;
        }
        const double from = _slide;
        _motion = std::make_unique<Animator>(200ms, curves::easeOutCubic);
        _motion->start(*this, [this, from](double t) { setSlide(from * (1 - t)); });
    }

    void scale(int& minimum, int& natural) const {
        if (_collapse <= 0) return;
        minimum = static_cast<int>(minimum * (1 - _collapse));
        natural = static_cast<int>(natural * (1 - _collapse));
    }

    void drawDeleteBackground(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
        auto style = get_style_context();
        Gdk::RGBA fill("#b3261e");
        Gdk::RGBA ink("#ffffff");
        style->lookup_color("error", fill);
        style->lookup_color("on_error", ink);
        cr->set_source_rgba(fill.get_red(), fill.get_green(), fill.get_blue(), fill.get_alpha());
        cr->rectangle(0, 0, width, height);
        cr->fill();
        try {
            auto icon = Gtk::IconTheme::get_default()->lookup_icon("user-trash-symbolic", 24,
                                                                   Gtk::ICON_LOOKUP_FORCE_SIZE);
            if (!icon) return;
            bool symbolic = false;
            auto pixbuf = icon.load_symbolic(ink, ink, ink, ink, symbolic);
            const double x = get_direction() == Gtk::TEXT_DIR_RTL ? 20 : width - 20 - pixbuf->get_width();
            Gdk::Cairo::set_source_pixbuf(cr, pixbuf, x, (height - pixbuf->get_height()) / 2.0);
            cr->paint();
        } catch (const Glib::Error& error) {
            AppLogger::warning("No bin icon: " + std::string(error.what()), "ReorderableList");
        }
    }

    ReorderableList& _list;
    ReorderableList::Row _row;
    Glib::RefPtr<Gtk::GestureDrag> _handleDrag;
    Glib::RefPtr<Gtk::GestureDrag> _swipe;
    std::unique_ptr<Animator> _motion;
    double _slide = 0;
    double _collapse = 0;
    bool _swiping = false;
    bool _dismissing = false;
    sigc::connection _scrollPause;
};

ReorderableList::ReorderableList(Reorder onReorder)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _onReorder(std::move(onReorder)) {
    get_style_context()->add_class("bramet-reorderable-list");
    _rows = Gtk::make_managed<OnScreenColumn>();
    pack_start(*_rows, Gtk::PACK_SHRINK);
    pack_start(_trailing, Gtk::PACK_SHRINK);
    installComponentCss(*this);
    // The wheel during a drag reaches the list through the held handle.
    signal_scroll_event().connect(sigc::mem_fun(*this, &ReorderableList::onDragScroll), false);
}

ReorderableList::~ReorderableList() {
    if (_edgeTick) remove_tick_callback(_edgeTick);
    _sweep.disconnect();
    _pending.disconnect();
    for (auto* frame : _frames) delete frame;
    for (auto& [key, frame] : _reusable) delete frame;
    for (auto* frame : _retired) delete frame;
}

void ReorderableList::retire(std::vector<ReorderableRowFrame*> frames) {
    // A row may be replaced from inside its own gesture, key or animation
    // handler, and GTK goes on delivering that event to it: it is only
    // hidden now (still realized, out of the layout) and goes once the
    // handler has returned. Retired frames stay ahead of the live ones.
    for (auto* frame : frames) {
        frame->set_no_show_all(true);
        frame->hide();
        _rows->moveTo(*frame, 0);
        _retired.push_back(frame);
    }
    if (_sweep.connected()) return;
    _sweep = Glib::signal_idle().connect([this] {
        for (auto* frame : _retired) {
            _rows->remove(*frame);
            delete frame;
        }
        _retired.clear();
        return false;
    });
}

void ReorderableList::setRows(int count, const Builder& build) {
    if (_dragged) endDrag();
    _pending.disconnect();
    // The focused row keeps the focus in the new rows (Alt+Up again moves it again).
    for (auto* frame : _frames) {
        if (frame->is_focus() && !frame->row().key.empty()) _focusKey = frame->row().key;
    }
    // Rows the owner may keep are found by key; the others go. Rows the
    // last call had not come to yet are still shown as they were built, so
    // the owner may keep those too.
    std::vector<ReorderableRowFrame*> dropped;
    for (auto* frame : _frames) {
        const auto& key = frame->row().key;
        if (key.empty()) {
            dropped.push_back(frame);
            continue;
        }
        auto [at, added] = _reusable.try_emplace(key, frame);
        if (added) continue;
        // A row built since is the one that shows that key now.
        dropped.push_back(at->second);
        at->second = frame;
    }
    _frames.clear();
    retire(std::move(dropped));
    _build = build;
    _count = count;
    // The rows on screen first; the rest a batch per idle, so a long list
    // shows at once and a drop repaints without rebuilding every row.
    const auto screen = firstScreen();
    buildMore(screen ? kMostFirstRows : kFirstRows, screen);
}

std::optional<ReorderableList::Screen> ReorderableList::firstScreen() const {
    GtkWidget* viewport = gtk_widget_get_ancestor(GTK_WIDGET(_rows->gobj()), GTK_TYPE_VIEWPORT);
    if (!viewport) return std::nullopt;
    // The nearest widget that has a place: a list on a page not shown yet
    // (a stack's other child) has none of its own, but its page has.
    auto placed = [](GtkWidget* from) -> GtkWidget* {
        for (GtkWidget* up = from; up; up = gtk_widget_get_parent(up)) {
            if (gtk_widget_get_allocated_width(up) > 1 && gtk_widget_get_allocated_height(up) > 1) return up;
        }
        return nullptr;
    };
    GtkWidget* widthSource = placed(GTK_WIDGET(_rows->gobj()));
    if (!widthSource) return std::nullopt;
    Screen screen;
    screen.width = gtk_widget_get_allocated_width(widthSource);
    GtkAdjustment* adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(viewport));
    const double page = adjustment ? gtk_adjustment_get_page_size(adjustment) : 0;
    if (page > 0) {
        // Down to the bottom of what shows, from the list's own top (the
        // part above the column only makes this a little more than needed).
        screen.bottom = static_cast<int>(std::ceil(gtk_adjustment_get_value(adjustment) + page));
    } else {
        GtkWidget* heightSource = placed(viewport);
        if (!heightSource) return std::nullopt;
        screen.bottom = gtk_widget_get_allocated_height(heightSource);
    }
    return screen;
}

void ReorderableList::place(std::vector<Gtk::Widget*>& order, ReorderableRowFrame& frame, int position) {
    // Moving a child re-lays out the whole box: rows already in place stay.
    // `order` mirrors the box's children, so a batch asks the box for them once.
    const auto at = static_cast<std::size_t>(position);
    if (at < order.size() && order[at] == &frame) return;
    _rows->moveTo(frame, position);
    std::erase(order, &frame);
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(at, order.size())), &frame);
}

void ReorderableList::buildMore(int rows, std::optional<Screen> screen) {
    const int end = std::min(_count, rowCount() + rows);
    ReorderableRowFrame* focus = nullptr;
    std::vector<Gtk::Widget*> order = _rows->rows();
    // The rows built so far reach this far down (with a screen to fill).
    int reach = 0;
    for (int i = rowCount(); i < end; ++i) {
        if (screen && reach >= screen->bottom) break;
        Row row = _build(i);
        ReorderableRowFrame* frame = nullptr;
        if (!row.widget) {
            auto kept = _reusable.find(row.key);
            if (kept == _reusable.end()) continue;
            frame = kept->second;
            _reusable.erase(kept);
        } else {
            frame = new ReorderableRowFrame(*this, std::move(row));
            _rows->append(*frame);
            order.push_back(frame);
            // A kept row is shown already: only a new one walks its widgets.
            frame->show_all();
        }
        place(order, *frame, static_cast<int>(_retired.size() + _frames.size()));
        _frames.push_back(frame);
        if (!_focusKey.empty() && frame->row().key == _focusKey) focus = frame;
        if (screen && frame->get_visible()) {
            // Measured at about the width it gets: the layout that follows
            // finds the size GTK keeps for that width.
            int minimum = 0;
            int natural = 0;
            frame->get_preferred_height_for_width(screen->width, minimum, natural);
            reach += natural;
        }
    }
    if (focus) {
        _focusKey.clear();
        focus->grab_focus();
    }
    if (rowCount() < _count) {
        if (!_pending.connected()) {
            _pending = Glib::signal_idle().connect([this] {
                buildMore(kRowsPerIdle);
                return rowCount() < _count;
            });
        }
        return;
    }
    _pending.disconnect();
    _focusKey.clear();
    std::vector<ReorderableRowFrame*> unused;
    for (auto& [key, frame] : _reusable) unused.push_back(frame);
    _reusable.clear();
    retire(std::move(unused));
}

bool ReorderableList::holdsRow(const std::string& key) const { return _reusable.count(key) > 0; }

Gtk::Widget* ReorderableList::frameAt(int index) const {
    if (index < 0 || index >= rowCount()) return nullptr;
    return _frames[static_cast<std::size_t>(index)];
}

void ReorderableList::setTrailingSpace(int pixels) { _trailing.set_size_request(-1, pixels); }

Gtk::EventBox* ReorderableList::dragHandle() {
    auto* box = Gtk::make_managed<Gtk::EventBox>();
    box->set_visible_window(false);
    box->set_name("drag_handle");
    box->get_style_context()->add_class("bramet-drag-handle");
    auto* image = Gtk::make_managed<AppIcon>("drag_indicator", 24);
    image->set_opacity(0.6);
    // A touch target of 48 pixels around the grip.
    box->set_size_request(48, 48);
    box->add(*image);
    box->show_all();
    return box;
}

int ReorderableList::indexOf(const ReorderableRowFrame* frame) const {
    auto it = std::find(_frames.begin(), _frames.end(), frame);
    return it == _frames.end() ? -1 : static_cast<int>(it - _frames.begin());
}

void ReorderableList::moveRow(int from, int to) {
    if (from < 0 || from >= rowCount() || to < 0 || to >= rowCount() || from == to) return;
    if (_onReorder) _onReorder(from, to);
}

void ReorderableList::dismissRow(int index) {
    if (index < 0 || index >= rowCount()) return;
    _frames[static_cast<std::size_t>(index)]->dismiss();
}

void ReorderableList::peekRow(int index, double share) {
    if (index < 0 || index >= rowCount()) return;
    auto* frame = _frames[static_cast<std::size_t>(index)];
    frame->setSlide(-share * frame->get_allocated_width());
}

void ReorderableList::beginDrag(ReorderableRowFrame* frame) {
    _dragged = frame;
    _dragFrom = _dragTo = indexOf(frame);
    frame->get_style_context()->add_class("dragging");
    _rows->pin(frame);
    _scroller = nullptr;
    if (auto* ancestor = gtk_widget_get_ancestor(GTK_WIDGET(gobj()), GTK_TYPE_SCROLLED_WINDOW)) {
        _scroller = dynamic_cast<Gtk::ScrolledWindow*>(Glib::wrap(ancestor));
    }
    if (_scroller && !_edgeTick) {
        _lastFrame = 0;
        _edgeTick = add_tick_callback(sigc::mem_fun(*this, &ReorderableList::onEdgeTick));
    }
    _dragStarted.emit();
}

int ReorderableList::targetFor(double listY) const {
    // Rows other than the dragged one whose middle lies above the pointer,
    // by the column's layout: rows off screen have no allocation of their own.
    const double columnTop = _rows->get_allocation().get_y() - get_allocation().get_y();
    int before = 0;
    for (auto* frame : _frames) {
        if (frame == _dragged) continue;
        const auto span = _rows->spanOf(*frame);
        if (span && columnTop + span->top + span->height / 2.0 < listY) ++before;
    }
    return before;
}

void ReorderableList::updateDrag(double listY) {
    if (!_dragged) return;
    if (_scroller) {
        int x = 0;
        int y = 0;
        if (translate_coordinates(*_scroller, 0, static_cast<int>(std::lround(listY)), x, y)) _pointerInScroller = y;
    }
    const int target = targetFor(listY);
    if (target == _dragTo) return;
    _dragTo = target;
    // The row travels with the pointer: the others make room at once.
    _rows->moveTo(*_dragged, static_cast<int>(_retired.size()) + target);
}

void ReorderableList::followPointer() {
    if (!_dragged || !_scroller) return;
    int x = 0;
    int y = 0;
    if (!_scroller->translate_coordinates(*this, 0, static_cast<int>(std::lround(_pointerInScroller)), x, y)) return;
    const int target = targetFor(y);
    if (target == _dragTo) return;
    _dragTo = target;
    _rows->moveTo(*_dragged, static_cast<int>(_retired.size()) + target);
}

void ReorderableList::scrollBy(double pixels) {
    if (!_scroller || pixels == 0) return;
    auto adjustment = _scroller->get_vadjustment();
    const double top = adjustment->get_lower();
    const double bottom = std::max(top, adjustment->get_upper() - adjustment->get_page_size());
    const double next = std::clamp(adjustment->get_value() + pixels, top, bottom);
    if (next == adjustment->get_value()) return;
    adjustment->set_value(next);
    followPointer();
}

bool ReorderableList::onEdgeTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    if (!_dragged || !_scroller) {
        _edgeTick = 0;
        return false;
    }
    const gint64 now = clock->get_frame_time();
    // The first frame only sets the clock: a long stall never jumps.
    const double seconds = _lastFrame ? std::min(0.05, (now - _lastFrame) / 1e6) : 0;
    _lastFrame = now;
    // The pointer where it is now: held still, it stays put on the screen
    // while the rows move under it.
    if (auto window = _scroller->get_window()) {
        if (auto seat = _scroller->get_display()->get_default_seat()) {
            if (auto pointer = seat->get_pointer()) {
                int x = 0;
                int y = 0;
                Gdk::ModifierType mask;
                window->get_device_position(pointer, x, y, mask);
                if (!_scroller->get_has_window()) y -= _scroller->get_allocation().get_y();
                _pointerInScroller = y;
                followPointer();
            }
        }
    }
    const double speed = reorderEdgeScrollSpeed(_pointerInScroller, _scroller->get_allocated_height(),
                                                 _dragged->get_allocated_height());
    scrollBy(speed * seconds);
    return true;
}

bool ReorderableList::onDragScroll(GdkEventScroll* event) {
    if (!_dragged || !_scroller) return false;
    double dy = 0;
    if (event->direction == GDK_SCROLL_SMOOTH) {
        dy = event->delta_y * kWheelStep;
    } else if (event->direction == GDK_SCROLL_UP || event->direction == GDK_SCROLL_DOWN) {
        dy = event->direction == GDK_SCROLL_DOWN ? kWheelStep : -kWheelStep;
    } else {
        return false;
    }
    scrollBy(dy);
    return true;
}

void ReorderableList::endDrag() {
    if (!_dragged) return;
    auto* frame = _dragged;
    const int from = _dragFrom;
    const int to = _dragTo;
    _dragged = nullptr;
    if (_edgeTick) {
        remove_tick_callback(_edgeTick);
        _edgeTick = 0;
    }
    _scroller = nullptr;
    frame->get_style_context()->remove_class("dragging");
    _rows->pin(nullptr);
    // Back to where it was: the owner's new rows show the move, and a move
    // the owner refuses leaves the order as it was.
    _rows->moveTo(*frame, static_cast<int>(_retired.size()) + from);
    _dragEnded.emit();
    if (to != from && _onReorder) {
        _focusKey = frame->row().key;
        _onReorder(from, to);
    }
}

bool ReorderableList::onRowKey(ReorderableRowFrame* frame, GdkEventKey* event) {
    const int index = indexOf(frame);
    if (index < 0) return false;
    const auto& row = frame->row();
    const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
    const guint key = event->keyval;
    if ((mods == GDK_MOD1_MASK || mods == GDK_CONTROL_MASK) && (key == GDK_KEY_Up || key == GDK_KEY_Down) &&
        frame->draggable()) {
        // Rows that stay put (headers) are stepped over, so one press always moves the row.
        const int step = key == GDK_KEY_Up ? -1 : 1;
        int to = index + step;
        while (to >= 0 && to < rowCount() && !_frames[static_cast<std::size_t>(to)]->draggable()) to += step;
        if (to < 0 || to >= rowCount()) return true;
        _focusKey = row.key;
        moveRow(index, to);
        return true;
    }
    if (mods == 0 && (key == GDK_KEY_Delete || key == GDK_KEY_KP_Delete) && row.onDismiss) {
        frame->dismiss();
        return true;
    }
    if (mods == 0 && (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_space) && row.onActivate) {
        row.onActivate();
        return true;
    }
    if (((mods == 0 && key == GDK_KEY_Menu) || (mods == GDK_SHIFT_MASK && key == GDK_KEY_F10)) && row.onMenu) {
        row.onMenu();
        return true;
    }
    return false;
}

}  // namespace bramet
