#include "features/setlists/presentation/widgets/live/live_pager.hpp"

#include <algorithm>
#include <cmath>

#include <gdkmm/window.h>
#include <glibmm/main.h>

namespace bramet {

namespace {
// A drag past an end moves a third as far as the finger.
constexpr double kEdgeResistance = 1.0 / 3.0;
// A flick this fast (px/s) turns the page whatever the distance.
constexpr double kFlickSpeed = 600;
// A sideways move this long before a vertical one makes the drag the pager's.
constexpr double kDecideDistance = 16;
}  // namespace

LivePager::LivePager(Inputs inputs, int count, int initialPage) : _in(std::move(inputs)), _count(count) {
    set_name("live_pager");
    // Its own window clips the pages that slide in and out.
    set_visible_window(true);
    add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::TOUCH_MASK);
    _overlay.add(_base);
    _overlay.signal_get_child_position().connect(sigc::mem_fun(*this, &LivePager::placePage), false);
    add(_overlay);
    _position = std::clamp(initialPage, 0, std::max(count - 1, 0));

    _drag = Gtk::GestureDrag::create(*this);
    // The mouse turns pages too: a desktop without a touch screen has no
    // other way to swipe. Clicks stay with the pages: nothing is claimed
    // before the pointer has travelled sideways.
    _drag->set_touch_only(false);
    _drag->set_button(GDK_BUTTON_PRIMARY);
    _drag->set_propagation_phase(Gtk::PHASE_CAPTURE);
    _drag->signal_drag_begin().connect([this](double, double) { _decided = false; });
    _drag->signal_drag_update().connect([this](double dx, double dy) {
        if (!_decided) {
            if (std::abs(dx) < kDecideDistance && std::abs(dy) < kDecideDistance) return;
            _decided = true;
            if (std::abs(dy) >= std::abs(dx)) {
                _drag->set_state(Gtk::EVENT_SEQUENCE_DENIED);
                return;
            }
            _drag->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
            dragBegin();
        }
        if (_dragging) dragUpdate(dx);
    });
    _drag->signal_drag_end().connect([this](double dx, double) {
        if (!_dragging) return;
        dragUpdate(dx);
        dragEnd(0);
    });
    signal_scroll_event().connect(sigc::mem_fun(*this, &LivePager::onScroll), false);
    _reported = static_cast<int>(std::lround(_position));
    syncPages();
    show_all();
}

LivePager::~LivePager() {
    _animator.stop();
    cancelNeighbours();
    stopWaitingToSweep();
    _sweep.disconnect();
    for (auto* page : _dropped) delete page;
}

// A managed page taken out of the overlay is not destroyed by gtkmm: it
// would live on with its pedal and language handlers (out of the overlay it
// is unmapped, so its pedals are off). Its viewer's teardown takes a good
// part of a frame: it comes in an idle turn after the frame that shows the
// step (a page may be dropped from inside its own handler), or with the
// pager, while the services the pages use are still there.
void LivePager::drop(Gtk::Widget* page) {
    page->hide();
    _overlay.Gtk::Container::remove(*page);
    _dropped.push_back(page);
    if (_sweep.connected() || _sweepClock) return;
    GdkFrameClock* clock = get_realized() ? gtk_widget_get_frame_clock(GTK_WIDGET(gobj())) : nullptr;
    if (!clock) {
        sweepWhenIdle();
        return;
    }
    _sweepClock = GDK_FRAME_CLOCK(g_object_ref(clock));
    _sweepAfterPaint = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](LivePager* self) {
        self->stopWaitingToSweep();
        self->sweepWhenIdle();
    }), this);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
}

void LivePager::sweepWhenIdle() {
    if (_sweep.connected()) return;
    _sweep = Glib::signal_idle().connect(
        [this] {
            auto dropped = std::move(_dropped);
            _dropped.clear();
            for (auto* gone : dropped) delete gone;
            return false;
        },
        Glib::PRIORITY_DEFAULT_IDLE);
}

void LivePager::stopWaitingToSweep() {
    if (!_sweepClock) return;
    if (_sweepAfterPaint) g_signal_handler_disconnect(_sweepClock, _sweepAfterPaint);
    g_object_unref(_sweepClock);
    _sweepClock = nullptr;
    _sweepAfterPaint = 0;
}

bool LivePager::placePage(Gtk::Widget* widget, Gdk::Rectangle& allocation) {
    const int width = _overlay.get_allocated_width();
    const int height = _overlay.get_allocated_height();
    for (const auto& [index, page] : _pages) {
        if (page != widget) continue;
        const double x = (index - _position) * width;
        allocation.set_x(static_cast<int>(std::lround(x)));
        allocation.set_y(0);
        allocation.set_width(width);
        allocation.set_height(height);
        return true;
    }
    return false;
}

void LivePager::setCount(int count) {
    _count = count;
    syncPages();
}

Gtk::Widget* LivePager::pageAt(int index) const {
    auto it = _pages.find(index);
    return it == _pages.end() ? nullptr : it->second;
}

void LivePager::rebuild(int index) {
    auto it = _pages.find(index);
    if (it == _pages.end()) return;
    drop(it->second);
    _pages.erase(it);
    syncPages();
}

void LivePager::syncPages() {
    const int low = static_cast<int>(std::floor(_position)) - 1;
    const int high = static_cast<int>(std::ceil(_position)) + 1;
    for (auto it = _pages.begin(); it != _pages.end();) {
        if (it->first < low || it->first > high || it->first >= _count) {
            drop(it->second);
            it = _pages.erase(it);
        } else {
            ++it;
        }
    }
    // Only the pages on screen are needed for this frame: building a
    // neighbour here would put a whole sheet's layout between a step and
    // the frame that shows it.
    for (int i = std::max(low + 1, 0); i <= std::min(high - 1, _count - 1); ++i) buildPage(i);
    scheduleNeighbours();
    _overlay.queue_resize();
}

bool LivePager::buildPage(int index) {
    if (index < 0 || index >= _count || _pages.contains(index) || !_in.build) return false;
    Gtk::Widget* page = _in.build(index);
    if (!page) return false;
    _pages[index] = page;
    _overlay.add_overlay(*page);
    page->show();
    return true;
}

bool LivePager::neighboursBuilt() const {
    const int settled = std::clamp(static_cast<int>(std::lround(_position)), 0, std::max(_count - 1, 0));
    for (int i = std::max(settled - 1, 0); i <= std::min(settled + 1, _count - 1); ++i) {
        if (!_pages.contains(i)) return false;
    }
    return true;
}

// While the pages move, the neighbours wait: a page built in the middle of
// a glide or under the finger would stall it. Once settled, they come after
// the frame that shows the settled page.
void LivePager::scheduleNeighbours() {
    if (_animator.running() || _dragging || !_in.build || neighboursBuilt()) return;
    if (_neighbourIdle.connected()) return;
    GdkFrameClock* clock = get_realized() ? gtk_widget_get_frame_clock(GTK_WIDGET(gobj())) : nullptr;
    if (_afterPaint && clock == _paintClock) return;
    cancelNeighbours();
    if (!clock) {
        // Not on screen yet: its first frame comes first.
        if (!_realized.connected()) {
            _realized = signal_realize().connect([this] {
                _realized.disconnect();
                scheduleNeighbours();
            }, true);
        }
        return;
    }
    _paintClock = GDK_FRAME_CLOCK(g_object_ref(clock));
    _afterPaint = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](LivePager* self) { self->afterPaint(); }),
                                           this);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
}

void LivePager::afterPaint() {
    cancelNeighbours();
    // Not inside the frame: input that came meanwhile goes first.
    _neighbourIdle = Glib::signal_idle().connect([this] {
        _neighbourIdle = sigc::connection();
        buildNextNeighbour();
        return false;
    });
}

void LivePager::buildNextNeighbour() {
    if (_animator.running() || _dragging) return;
    const int settled = std::clamp(static_cast<int>(std::lround(_position)), 0, std::max(_count - 1, 0));
    // The next page first: the one a person most likely turns to.
    for (int i : {settled + 1, settled - 1}) {
        if (!buildPage(i)) continue;
        _overlay.queue_resize();
        layOutNow();
        drawAhead(*_pages[i]);
        break;
    }
    // One page per turn of the loop, each after a frame.
    scheduleNeighbours();
}

// The page just built gets its place and its layout in this idle turn, not
// in the frame of the step that brings it into view: that frame only moves it.
void LivePager::layOutNow() {
    if (!_overlay.get_realized()) return;
    Gtk::Allocation place = _overlay.get_allocation();
    if (place.get_width() <= 1 || place.get_height() <= 1) return;
    int minimum = 0, natural = 0;
    _overlay.get_preferred_width(minimum, natural);
    _overlay.get_preferred_height_for_width(place.get_width(), minimum, natural);
    _overlay.size_allocate(place);
}

// The page just built is drawn once off screen in the same idle turn: its
// styles are computed and its texts shaped now, so the frame of the step
// that brings it into view paints what is ready.
void LivePager::drawAhead(Gtk::Widget& page) {
    auto window = get_window();
    if (!window || !page.get_mapped()) return;
    const int width = page.get_allocated_width();
    const int height = page.get_allocated_height();
    if (width <= 1 || height <= 1) return;
    cairo_surface_t* surface = gdk_window_create_similar_surface(window->gobj(), CAIRO_CONTENT_COLOR_ALPHA, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(page.gobj(), cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void LivePager::cancelNeighbours() {
    _neighbourIdle.disconnect();
    _realized.disconnect();
    if (_paintClock) {
        if (_afterPaint) g_signal_handler_disconnect(_paintClock, _afterPaint);
        g_object_unref(_paintClock);
    }
    _paintClock = nullptr;
    _afterPaint = 0;
}

void LivePager::setPosition(double position) {
    _position = position;
    const int nearest = std::clamp(static_cast<int>(std::lround(position)), 0, std::max(_count - 1, 0));
    syncPages();
    if (nearest != _reported) {
        _reported = nearest;
        if (_in.onPageChanged) _in.onPageChanged(nearest);
    }
}

void LivePager::jumpTo(int page) {
    _animator.stop();
    if (_count <= 0) return;
    setPosition(std::clamp(page, 0, _count - 1));
}

void LivePager::animateTo(int page) {
    if (_count <= 0 || page < 0 || page >= _count) return;
    const double from = _position;
    const double to = page;
    if (from == to) return;
    _animator.start(
        *this, [this, from, to](double t) { setPosition(from + (to - from) * t); }, [this, to] { setPosition(to); });
}

void LivePager::dragBegin() {
    _animator.stop();
    _dragging = true;
    _dragFrom = _position;
    if (_in.onDragStarted) _in.onDragStarted();
}

void LivePager::dragUpdate(double dx) {
    if (!_dragging) return;
    const double width = std::max(1, _overlay.get_allocated_width());
    double position = _dragFrom - dx / width;
    const double last = std::max(_count - 1, 0);
    if (position < 0) position *= kEdgeResistance;
    if (position > last) position = last + (position - last) * kEdgeResistance;
    setPosition(position);
}

void LivePager::dragEnd(double velocityX) {
    if (!_dragging) return;
    _dragging = false;
    settle(velocityX);
}

void LivePager::settle(double velocityX) {
    int target = static_cast<int>(std::lround(_position));
    const double moved = _position - _dragFrom;
    if (std::abs(velocityX) >= kFlickSpeed) {
        target = static_cast<int>(_dragFrom) + (velocityX < 0 ? 1 : -1);
    } else if (std::abs(moved) >= 0.2 && target == static_cast<int>(std::lround(_dragFrom))) {
        // A fifth of a page is enough to go on.
        target = static_cast<int>(std::lround(_dragFrom)) + (moved > 0 ? 1 : -1);
    }
    target = std::clamp(target, 0, std::max(_count - 1, 0));
    const double from = _position;
    const double to = target;
    if (from == to) {
        scheduleNeighbours();
        return;
    }
    _animator.start(
        *this, [this, from, to](double t) { setPosition(from + (to - from) * t); }, [this, to] { setPosition(to); });
}

// Two fingers sideways on a touchpad page like a drag; the end of the
// scroll settles.
bool LivePager::onScroll(GdkEventScroll* event) {
    if (event->direction != GDK_SCROLL_SMOOTH) return false;
    const bool stop = gdk_event_is_scroll_stop_event(reinterpret_cast<GdkEvent*>(event));
    if (stop) {
        if (_dragging) {
            _scrollDx = 0;
            dragEnd(0);
        }
        return _dragging;
    }
    if (!_dragging) {
        if (std::abs(event->delta_x) <= std::abs(event->delta_y) || event->delta_x == 0) return false;
        _scrollDx = 0;
        dragBegin();
    }
    // Scroll deltas count in tenths of a page width on a touchpad.
    _scrollDx -= event->delta_x * 10;
    dragUpdate(_scrollDx);
    return true;
}

}  // namespace bramet
