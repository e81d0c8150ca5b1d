/*
 * Scrolls drawn content by keeping the offset in a Gtk::Adjustment and shifting the cairo context
 * by it when painting. Wheel steps handled here, drags, jumps and motion ticks go through
 * setOffset, and the adjustment's value-changed signal then leads to onAdjustmentValueChanged,
 * which repaints and tells listeners. _settingValue is raised around writes that do not come from
 * the user, so a change seen without it counts as the user's. Extent and view height set the
 * range, so configureAdjustment has to run after either changes and before a new offset is set.
 */
#include "core/presentation/widgets/scroll_canvas.hpp"

#include <gtk/gtk.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

namespace bramet {

namespace {

bool animationsEnabled(Gtk::Widget& widget) {
    auto settings = Gtk::Settings::get_for_screen(widget.get_screen());
    if (!settings) return true;
    gboolean enabled = TRUE;
    g_object_get(settings->gobj(), "gtk-enable-animations", &enabled, nullptr);
    return enabled;
}

// Wheel step as GTK computes it for scroll bars: the view's height to the 2/3.
double wheelStep(double pageSize) { return std::pow(std::max(pageSize, 1.0), 2.0 / 3.0); }

}  // namespace

ScrollCanvas::ScrollCanvas() : Glib::ObjectBase("BrametScrollCanvas") {
    add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
               Gdk::POINTER_MOTION_MASK | Gdk::LEAVE_NOTIFY_MASK);
    _ownAdjustment = Gtk::Adjustment::create(0, 0, 0, 1, 1, 0);
    property_vadjustment().signal_changed().connect(sigc::mem_fun(*this, &ScrollCanvas::adoptAdjustment));
    property_vadjustment() = _ownAdjustment;
    // The property's change handler may already have adopted it; this call then stops at the
    // equality check.
    adoptAdjustment();
}

ScrollCanvas::~ScrollCanvas() { _valueConnection.disconnect(); }

Gtk::ScrolledWindow& ScrollCanvas::inScroller(ScrollCanvas& canvas, Gtk::PolicyType vertical) {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, vertical);
    scroller->set_hexpand(true);
    scroller->set_vexpand(true);
    // The canvas is a Gtk::Scrollable, so GTK puts no viewport in between and hands it the
    // window's adjustment, which adoptAdjustment picks up.
    scroller->add(canvas);
    return *scroller;
}

void ScrollCanvas::setPainter(Painter painter) {
    _painter = std::move(painter);
    queue_draw();
}

void ScrollCanvas::adoptAdjustment() {
    auto next = property_vadjustment().get_value();
    // A ScrolledWindow that lets go of the canvas sets none: fall back to ours.
    if (!next) {
        // Writing the property raises its change signal, so a further call adopts our own
        // adjustment with the current offset kept.
        property_vadjustment() = _ownAdjustment;
        return;
    }
    if (next == _adjustment) return;
    const double keep = _adjustment ? _adjustment->get_value() : 0.0;
    _valueConnection.disconnect();
    _adjustment = next;
    _valueConnection =
        _adjustment->signal_value_changed().connect(sigc::mem_fun(*this, &ScrollCanvas::onAdjustmentValueChanged));
    // Moving to a new adjustment is no scroll: keep the place without telling anyone.
    _adopting = true;
    // Range first: an adjustment clamps values to its own limits, and a fresh one would cut the
    // kept offset to 0.
    configureAdjustment();
    setOffset(keep, false);
    _adopting = false;
}

void ScrollCanvas::configureAdjustment() {
    if (!_adjustment) return;
    const double page = std::max(_viewportHeight, 0.0);
    const double upper = std::max(_extent, page);
    // Content of 1000 px in a 400 px view allows 0 to 600, so an old offset of 800 becomes 600.
    // Content shorter than the view makes upper equal to page and leaves only 0.
    const double value = std::clamp(_adjustment->get_value(), 0.0, upper - page);
    _settingValue = true;
    _adjustment->configure(value, 0.0, upper, std::max(1.0, wheelStep(page)), std::max(1.0, page * 0.9), page);
    _settingValue = false;
    // The horizontal one has nothing to scroll: content is laid out to the width.
    if (auto h = property_hadjustment().get_value()) {
        h->configure(0.0, 0.0, _viewportWidth, 1.0, 1.0, _viewportWidth);
    }
}

void ScrollCanvas::setExtent(double extent) {
    extent = std::max(0.0, extent);
    if (extent == _extent) return;
    const double before = offset();
    _extent = extent;
    configureAdjustment();
    // The motion was aimed within the old range. Its tick callback stays and removes itself on the
    // next frame, unless a new motion takes it over.
    if (_motion) _motion.reset();
    if (offset() != before) _offsetChanged.emit(offset());
    queue_draw();
}

double ScrollCanvas::offset() const { return _adjustment ? _adjustment->get_value() : 0.0; }

double ScrollCanvas::maxOffset() const { return std::max(0.0, _extent - _viewportHeight); }

void ScrollCanvas::setOffset(double value, bool byUser) {
    if (!_adjustment) return;
    value = std::clamp(value, 0.0, maxOffset());
    // At an edge a further wheel turn clamps to the present value and ends here, with no signal
    // sent.
    if (value == _adjustment->get_value()) return;
    // value-changed runs inside set_value, so the flag needs to hold just for that call.
    _settingValue = !byUser;
    _adjustment->set_value(value);
    _settingValue = false;
}

void ScrollCanvas::onAdjustmentValueChanged() {
    queue_draw();
    if (_adopting) return;
    // A scroll bar writes to the adjustment directly, past setOffset, and so arrives here with the
    // flag down.
    const bool byUser = !_settingValue;
    if (byUser) stopMotion();
    _offsetChanged.emit(offset());
    if (byUser) _userScrolled.emit();
}

void ScrollCanvas::jumpTo(double target) {
    stopMotion();
    setOffset(target, false);
}

void ScrollCanvas::animateTo(double target, std::chrono::milliseconds duration) {
    target = std::clamp(target, 0.0, maxOffset());
    // Motions need frame ticks, which an unrealized widget does not get.
    if (!get_realized() || !animationsEnabled(*this) || duration.count() <= 0) {
        jumpTo(target);
        return;
    }
    startMotion(ScrollMotion::glide(offset(), target, duration.count() * 1000));
}

void ScrollCanvas::revealRange(double top, double bottom) {
    const double view = _viewportHeight;
    const double now = offset();
    if (top < now || bottom - top > view) {
        jumpTo(top);
    } else if (bottom > now + view) {
        // A 400 px view at 100 asked for 450 to 550 moves to 150, the least that shows the end.
        jumpTo(bottom - view);
    }
}

void ScrollCanvas::startMotion(ScrollMotion motion) {
    _motion = motion;
    if (_tickId == 0) _tickId = add_tick_callback(sigc::mem_fun(*this, &ScrollCanvas::onTick));
}

void ScrollCanvas::stopMotion() {
    _motion.reset();
    if (_tickId != 0) {
        remove_tick_callback(_tickId);
        _tickId = 0;
    }
}

bool ScrollCanvas::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    if (!_motion) {
        // Returning false makes GTK drop the callback; the id is cleared so that stopMotion does
        // not remove it a second time.
        _tickId = 0;
        return false;
    }
    const std::int64_t now = clock->get_frame_time();
    if (!_motion->started()) _motion->start(now);
    const double value = _motion->valueAt(now);
    // Worked out before setOffset, whose listeners may call jumpTo and so empty _motion.
    const bool done = _motion->endsAt(now, maxOffset());
    setOffset(value, false);
    if (done) {
        _motion.reset();
        _tickId = 0;
        return false;
    }
    return true;
}

void ScrollCanvas::setDragToScroll(bool enabled) {
    if (!enabled) {
        _drag.reset();
        return;
    }
    if (_drag) return;
    _drag = Gtk::GestureDrag::create(*this);
    _drag->set_button(GDK_BUTTON_PRIMARY);
    _drag->signal_drag_begin().connect(sigc::mem_fun(*this, &ScrollCanvas::onDragBegin));
    _drag->signal_drag_update().connect(sigc::mem_fun(*this, &ScrollCanvas::onDragUpdate));
    _drag->signal_drag_end().connect(sigc::mem_fun(*this, &ScrollCanvas::onDragEnd));
}

void ScrollCanvas::onDragBegin(double, double) {
    // Touch drags belong to the ScrolledWindow's kinetic scrolling.
    auto device = _drag->get_device();
    if (device && device->get_source() == Gdk::SOURCE_TOUCHSCREEN) {
        _drag->set_state(Gtk::EVENT_SEQUENCE_DENIED);
        return;
    }
    stopMotion();
    _dragStartOffset = offset();
    _lastDragUs = static_cast<std::int64_t>(gtk_get_current_event_time()) * 1000;
    _lastDragY = 0;
    _dragVelocity = 0;
}

void ScrollCanvas::onDragUpdate(double, double dy) {
    const std::int64_t nowUs = static_cast<std::int64_t>(gtk_get_current_event_time()) * 1000;
    // Two events with one timestamp would divide by zero, so the second leaves the velocity alone.
    if (nowUs > _lastDragUs) {
        // 8 px in 16 ms is 500 px/s; after a resting start the smoothed velocity becomes 400.
        const double instant = (dy - _lastDragY) / (static_cast<double>(nowUs - _lastDragUs) / 1e6);
        // A light smoothing: one jittery event should not decide the fling.
        _dragVelocity = 0.8 * instant + 0.2 * _dragVelocity;
    }
    _lastDragUs = nowUs;
    _lastDragY = dy;
    // dy counts from the press, not from the last event: pulling down 120 px from offset 500 gives
    // 380.
    setOffset(_dragStartOffset - dy, true);
}

void ScrollCanvas::onDragEnd(double, double) {
    // Content follows the pointer, so the offset runs the other way.
    const double velocity = -_dragVelocity;
    _dragVelocity = 0;
    if (std::abs(velocity) < 100.0 || !get_realized() || !animationsEnabled(*this)) return;
    startMotion(ScrollMotion::fling(offset(), velocity));
}

bool ScrollCanvas::on_scroll_event(GdkEventScroll* event) {
    // Inside a ScrolledWindow the event bubbles up to it.
    if (_adjustment != _ownAdjustment) return false;
    double dy = 0;
    if (event->direction == GDK_SCROLL_SMOOTH) {
        dy = event->delta_y;
    } else if (event->direction == GDK_SCROLL_UP) {
        dy = -1;
    } else if (event->direction == GDK_SCROLL_DOWN) {
        dy = 1;
    } else {
        return false;
    }
    // Needed even with setOffset below, which stops a motion only if the offset changes.
    stopMotion();
    setOffset(offset() + dy * wheelStep(_viewportHeight), true);
    return true;
}

void ScrollCanvas::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::DrawingArea::on_size_allocate(allocation);
    const double width = allocation.get_width();
    const double height = allocation.get_height();
    if (width == _viewportWidth && height == _viewportHeight) return;
    _viewportWidth = width;
    _viewportHeight = height;
    // Done before the signal, so listeners find the offset already within the new range.
    configureAdjustment();
    _viewportChanged.emit(width, height);
}

void ScrollCanvas::on_realize() {
    Gtk::DrawingArea::on_realize();
    configureAdjustment();
}

double ScrollCanvas::paintedOffset() const {
    // Whole device pixels: text stays crisp while the view moves.
    const double scale = std::max(1, const_cast<ScrollCanvas*>(this)->get_scale_factor());
    // At scale 2 an offset of 10.3 becomes 21 device pixels, or 10.5.
    return std::round(offset() * scale) / scale;
}

void ScrollCanvas::queueDrawContent(const Clip& area) {
    const double top = area.y - paintedOffset();
    if (top + area.height < 0 || top > _viewportHeight) return;
    // The extra pixel makes up for rounding the origin down: x 10.6 with width 5 ends at 15.6,
    // past 10 + 5.
    queue_draw_area(static_cast<int>(std::floor(area.x)), static_cast<int>(std::floor(top)),
                    static_cast<int>(std::ceil(area.width)) + 1, static_cast<int>(std::ceil(area.height)) + 1);
}

void ScrollCanvas::paintView(const Cairo::RefPtr<Cairo::Context>& cr) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cr->get_clip_extents(x1, y1, x2, y2);
    x1 = std::max(x1, 0.0);
    y1 = std::max(y1, 0.0);
    x2 = std::min(x2, _viewportWidth);
    y2 = std::min(y2, _viewportHeight);
    if (x2 <= x1 || y2 <= y1) return;
    const double shift = paintedOffset();
    // The clip moves into content coordinates: at shift 500 a view strip from 0 to 400 becomes 500
    // to 900.
    const Clip clip{x1, y1 + shift, x2 - x1, y2 - y1};
    cr->save();
    cr->translate(0, -shift);
    if (_painter) _painter(cr, clip);
    paintOverlay(cr, clip);
    cr->restore();
}

bool ScrollCanvas::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    get_style_context()->render_background(cr, 0, 0, get_allocated_width(), get_allocated_height());
    paintView(cr);
    return true;
}

}  // namespace bramet
