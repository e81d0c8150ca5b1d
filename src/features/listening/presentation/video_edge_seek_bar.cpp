/*
 * Draws a thin progress line along the bottom edge of its area and lets the user seek by pointer
 * or keyboard. The playback clock supplies position and duration, and its change signal triggers
 * refresh(). Drags move a preview kept in _dragPosition, which takes precedence over the clock's
 * position; release and keys go through seek(), which asks the clock to move and drops the preview
 * when that is done. Without a duration nothing is drawn and input is ignored.
 */
#include "features/listening/presentation/video_edge_seek_bar.hpp"

#include <atk/atk.h>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/presentation/widgets/style_colors.hpp"
#include "features/listening/presentation/listening_texts.hpp"
#include "features/listening/presentation/playback_controls_math.hpp"

namespace bramet {

namespace {

constexpr PlaybackDuration kKeyStep = std::chrono::seconds(10);
constexpr double kKnobRadius = 7;

}  // namespace

// Paints a translucent track, the played part over it and, when active, a knob. At width 200 and
// progress 0.25 the played part is 50 wide.
void paintEdgeLine(cairo_t* cr, double width, double height, double progress, bool active, double r, double g,
                   double b) {
    const double thickness = active ? 5 : 3;
    cairo_rectangle(cr, 0, height - thickness, width, thickness);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, height - thickness, std::clamp(progress, 0.0, 1.0) * width, thickness);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_fill(cr);
    if (!active) return;
    // The knob stays whole at both ends.
    const double x = std::clamp(progress * width, kKnobRadius, std::max(kKnobRadius, width - kKnobRadius));
    // At width 200 the centre x runs from 7 to 193. Below a width of 14 the upper bound is raised
    // to 7, since std::clamp needs bounds that do not cross.
    cairo_arc(cr, x, height - thickness / 2, kKnobRadius, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
}

void edgeDragBegin(GtkGestureDrag*, double x, double, gpointer self) {
    auto* bar = static_cast<VideoEdgeSeekBar*>(self);
    bar->_dragStartX = x;
    bar->onDrag(x);
}
// GTK reports the offset from where the drag began, so a start at 40 with dx 15 means the pointer
// is at 55.
void edgeDragUpdate(GtkGestureDrag*, double dx, double, gpointer self) {
    auto* bar = static_cast<VideoEdgeSeekBar*>(self);
    bar->onDrag(bar->_dragStartX + dx);
}
void edgeDragEnd(GtkGestureDrag*, double, double, gpointer self) { static_cast<VideoEdgeSeekBar*>(self)->onDragEnd(); }
// Drops the preview without seeking. With _dragging false, a drag-end that still follows does
// nothing.
void edgeDragCancel(GtkGesture*, GdkEventSequence*, gpointer self) {
    auto* bar = static_cast<VideoEdgeSeekBar*>(self);
    bar->_dragging = false;
    bar->_dragPosition.reset();
    bar->refresh();
}

VideoEdgeSeekBar::VideoEdgeSeekBar(PlaybackClock& clock, const AppLocalizations& l10n) : _clock(clock) {
    set_name("video_edge_seek_bar");
    set_size_request(-1, kHeight);
    set_can_focus(true);
    add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::KEY_PRESS_MASK | Gdk::BUTTON_PRESS_MASK |
               Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    auto accessible = get_accessible();
    accessible->set_role(Atk::ROLE_SLIDER);
    accessible->set_name(listening_texts::positionInSong(l10n));

    // A tap is a drag that ends where it began: both seek on release.
    _drag = gtk_gesture_drag_new(GTK_WIDGET(gobj()));
    g_signal_connect(_drag, "drag-begin", G_CALLBACK(edgeDragBegin), this);
    g_signal_connect(_drag, "drag-update", G_CALLBACK(edgeDragUpdate), this);
    g_signal_connect(_drag, "drag-end", G_CALLBACK(edgeDragEnd), this);
    g_signal_connect(_drag, "cancel", G_CALLBACK(edgeDragCancel), this);

    _clockChanged = _clock.signalChanged().connect(sigc::mem_fun(*this, &VideoEdgeSeekBar::refresh));
    signal_realize().connect([this] {
        // The window to set the cursor on does not exist before the widget is realized.
        if (auto window = get_window()) window->set_cursor(Gdk::Cursor::create(get_display(), "pointer"));
    });
    refresh();
}

// Clears the shared flag first: a seek still under way may finish later, and its callback then
// returns before touching the bar.
VideoEdgeSeekBar::~VideoEdgeSeekBar() {
    *_alive = false;
    _clockChanged.disconnect();
    g_object_unref(_drag);
}

// An unset duration and a zero one both count as unknown. Callers rely on this test before they
// dereference the duration.
bool VideoEdgeSeekBar::hasDuration() const { return _clock.duration() && *_clock.duration() > PlaybackDuration::zero(); }

PlaybackDuration VideoEdgeSeekBar::shownPosition() const { return _dragPosition.value_or(_clock.position()); }

std::string VideoEdgeSeekBar::valueText() const {
    if (!hasDuration()) return {};
    return formatPlaybackTime(shownPosition()) + " / " + formatPlaybackTime(*_clock.duration());
}

void VideoEdgeSeekBar::refresh() {
    get_accessible()->set_description(valueText());
    queue_draw();
}

bool VideoEdgeSeekBar::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    if (!hasDuration()) return true;
    const Gdk::RGBA primary = styleColor(*this, "primary");
    paintEdgeLine(context->cobj(), get_allocated_width(), get_allocated_height(),
                  seekProgress(shownPosition(), _clock.duration()), active(), primary.get_red(), primary.get_green(),
                  primary.get_blue());
    return true;
}

// Moves the preview and leaves the clock alone. Without a duration _dragging stays false, so the
// release seeks nothing either.
void VideoEdgeSeekBar::onDrag(double x) {
    if (!hasDuration()) return;
    _dragging = true;
    _dragPosition = seekPositionAt(x, get_allocated_width(), *_clock.duration());
    refresh();
}

void VideoEdgeSeekBar::onDragEnd() {
    if (!_dragging) return;
    _dragging = false;
    if (_dragPosition) seek(*_dragPosition);
}

// Keeps the target as the shown position while the player catches up; otherwise the line would
// jump back to the old position first.
void VideoEdgeSeekBar::seek(PlaybackDuration target) {
    _dragPosition = target;
    refresh();
    auto task = _clock.seekTo(target);
    // The line shows the target until the player has sought.
    task.onDone([this, alive = _alive] {
        // A drag begun in the meantime owns _dragPosition, so the finished seek must not clear it.
        if (!*alive || _dragging) return;
        _dragPosition.reset();
        refresh();
    });
}

// Steps start from the shown position, so they add up while a seek is pending: from 30 s, two
// quick presses of Right ask for 40 s and then 50 s. Without a duration the key is passed on.
bool VideoEdgeSeekBar::on_key_press_event(GdkEventKey* event) {
    if (!hasDuration()) return false;
    const auto duration = _clock.duration();
    switch (event->keyval) {
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right:
            seek(clampSeekTarget(shownPosition() + kKeyStep, duration));
            return true;
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left:
            seek(clampSeekTarget(shownPosition() - kKeyStep, duration));
            return true;
        case GDK_KEY_Home:
            seek(PlaybackDuration::zero());
            return true;
        case GDK_KEY_End:
            seek(*duration);
            return true;
        default:
            return Gtk::DrawingArea::on_key_press_event(event);
    }
}

bool VideoEdgeSeekBar::on_enter_notify_event(GdkEventCrossing*) {
    _hover = true;
    queue_draw();
    return false;
}

bool VideoEdgeSeekBar::on_leave_notify_event(GdkEventCrossing*) {
    _hover = false;
    queue_draw();
    return false;
}

}  // namespace bramet
