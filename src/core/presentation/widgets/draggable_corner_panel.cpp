/*
 * Lets a panel float in an area, be dragged, and snap to a side, where it may rest open or tucked
 * with a strip peeking out. Two positions drive it: _position is where the panel belongs and
 * _shown is where it is drawn, which catches up through _motion. Gestures, the reveal timer and
 * the tuck signal change _position, mostly through moveTo(), and on_size_allocate() then places
 * the frame at _shown. Until something sets _position, the target comes from the stored spot, read
 * on a worker thread. Content is rebuilt when the side or the peeking state changes.
 */
#include "core/presentation/widgets/draggable_corner_panel.hpp"

#include <gtk/gtk.h>
#include <glibmm/main.h>
#include <gtkmm/settings.h>

#include <cmath>

#include "core/data/preferences/preferences_store.hpp"
#include "core/logging/app_logger.hpp"
#include "core/providers/worker_task.hpp"

namespace bramet {

namespace {

using namespace std::chrono_literals;

// How long a tapped panel stays open before it tucks itself away again.
constexpr auto kRevealFor = 5s;
constexpr auto kSnapDuration = 250ms;

// Distance in pixels that turns a press into a drag; 8 when there are no GTK settings to ask.
double dragThreshold() {
    auto settings = Gtk::Settings::get_default();
    return settings ? settings->property_gtk_dnd_drag_threshold().get_value() : 8;
}

}  // namespace

// C callbacks for the gesture signals; the user data is the panel. The end handler drops its
// offsets because the last update has already moved the panel.
void cornerDragBegin(GtkGestureDrag*, double x, double y, gpointer self) {
    static_cast<DraggableCornerPanel*>(self)->onDragBegin(x, y);
}
void cornerDragUpdate(GtkGestureDrag*, double dx, double dy, gpointer self) {
    static_cast<DraggableCornerPanel*>(self)->onDragUpdate(dx, dy);
}
void cornerDragEnd(GtkGestureDrag*, double, double, gpointer self) {
    static_cast<DraggableCornerPanel*>(self)->onDragEnd();
}

DraggableCornerPanel::DraggableCornerPanel(Inputs inputs, Builder builder, std::shared_ptr<PreferencesStore> preferences,
                                           const PlatformChannels& channels, TimerSource& timers)
    : _inputs(std::move(inputs)),
      _builder(std::move(builder)),
      _preferences(std::move(preferences)),
      _exclusion(channels),
      _timers(timers),
      _motion(kSnapDuration, curves::easeOutCubic) {
    set_has_window(false);
    set_name("draggable_corner_panel");
    _geometry.width = _inputs.width;
    _geometry.margin = _inputs.margin;
    _geometry.peek = _inputs.peek;
    _geometry.bottomReserve = _inputs.bottomReserve;
    _frame.set_name("corner_panel_frame");
    _frame.set_visible_window(false);
    // The frame is a member attached by hand, so the destructor has to unparent it and
    // forall_vfunc() has to report it.
    _frame.set_parent(*this);
    _frame.show();

    // Capture phase: a drag that starts on a button of the content still
    // drags, and once claimed it cancels the button's click.
    _drag = gtk_gesture_drag_new(GTK_WIDGET(gobj()));
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(_drag), GTK_PHASE_CAPTURE);
    g_signal_connect(_drag, "drag-begin", G_CALLBACK(cornerDragBegin), this);
    g_signal_connect(_drag, "drag-update", G_CALLBACK(cornerDragUpdate), this);
    g_signal_connect(_drag, "drag-end", G_CALLBACK(cornerDragEnd), this);

    rebuildContent();
    restore();
}

DraggableCornerPanel::~DraggableCornerPanel() {
    *_alive = false;
    // Everything that could still call into the panel is stopped before the gesture and the frame
    // are let go.
    _revealTimer.reset();
    _tuckConnection.disconnect();
    _motion.stop();
    _exclusion.clear();
    g_object_unref(_drag);
    _frame.unparent();
}

// One signal at a time: a new one replaces the old, and null only disconnects.
void DraggableCornerPanel::setAutoTuckSignal(sigc::signal<void()>* signal) {
    _tuckConnection.disconnect();
    if (signal) _tuckConnection = signal->connect(sigc::mem_fun(*this, &DraggableCornerPanel::tuck));
}

void DraggableCornerPanel::restore() {
    if (!_preferences || _inputs.preferenceKey.empty()) {
        _restoreDone = true;
        return;
    }
    // The store and the key are captured by value, so the worker never touches the panel, which
    // may be gone before the read ends; alive guards the answer.
    auto task = runOnWorkerThread([preferences = _preferences, key = _inputs.preferenceKey] {
        std::optional<std::string> text;
        try {
            text = preferences->getString(key);
        } catch (const std::exception& e) {
            // An unreadable spot is no spot: the panel starts at the bottom right.
            AppLogger::warning(std::string("Corner panel spot unreadable: ") + e.what(), "UI");
        }
        return decodePanelRestingSpot(text);
    });
    task.onDone([this, alive = _alive, task] {
        if (!*alive) return;
        _restoreDone = true;
        if (task.failed()) return;
        // A drag, tuck or reveal that came first wins.
        const auto spot = task.result();
        if (!spot || _position) return;
        _side = spot->side;
        _restoredSpot = spot;
        queue_allocate();
        rebuildContent();
    });
}

// Worked out afresh at each call, so without a _position the stored spot follows every change of
// the area's size.
PanelPoint DraggableCornerPanel::targetPosition() const {
    return _position ? *_position : _geometry.restingPosition(_restoredSpot);
}

bool DraggableCornerPanel::isPeeking() const { return _geometry.isPeeking(targetPosition().x, _side); }

// Does nothing while side and peeking state match the last build. The frame holds one child, so
// the old content leaves first. The builder returns a reference: its widget must stay alive while
// it sits in the frame.
void DraggableCornerPanel::rebuildContent() {
    const std::pair<bool, PanelSide> wanted{isPeeking(), _side};
    if (_builtFor == wanted || !_builder) return;
    _builtFor = wanted;
    if (_content) _frame.remove();
    _content = &_builder(wanted.first, wanted.second);
    _frame.add(*_content);
    _content->show();
}

// GTK reaches the child through this walk, for drawing among other things; a frame not reported
// here would not appear.
void DraggableCornerPanel::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    callback(GTK_WIDGET(_frame.gobj()), data);
}

// Empty on purpose: the frame is the fixed child, and rebuildContent() swaps what is inside it.
void DraggableCornerPanel::on_add(Gtk::Widget*) {}
void DraggableCornerPanel::on_remove(Gtk::Widget*) {}

// The panel never asks for room: it floats over whatever area it is given.
void DraggableCornerPanel::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = 0; }
void DraggableCornerPanel::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = 0; }

void DraggableCornerPanel::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    const double areaWidth = allocation.get_width(), areaHeight = allocation.get_height();
    const int width = static_cast<int>(std::lround(_inputs.width));
    int minimumHeight = 0, naturalHeight = 0;
    _frame.get_preferred_height_for_width(width, minimumHeight, naturalHeight);
    const bool resized = areaWidth != _geometry.areaWidth || areaHeight != _geometry.areaHeight ||
                         naturalHeight != _geometry.height;
    _geometry.areaWidth = areaWidth;
    _geometry.areaHeight = areaHeight;
    _geometry.height = naturalHeight;
    // A smaller area or taller content could leave the old position outside, so it is pulled back
    // in.
    if (resized && _position) _position = _geometry.clamped(*_position);

    const PanelPoint target = targetPosition();
    if (!_shown || _dragging || !_motion.running()) {
        // At rest (or under the finger) the panel sits at its target; moves
        // between resting places animate through moveTo().
        if (!_motion.running()) _shown = target;
    }
    // The panel has no window of its own, so child allocations count from the parent window and
    // the panel's origin is added: origin 100 and _shown.x 12.6 give 113.
    Gtk::Allocation child(allocation.get_x() + static_cast<int>(std::lround(_shown->x)),
                          allocation.get_y() + static_cast<int>(std::lround(_shown->y)), width, naturalHeight);
    _frame.size_allocate(child);
    updateGestureExclusion();
    // The new size may have changed whether the panel peeks. Swapping children during an
    // allocation would disturb the layout under way, so the rebuild waits for idle.
    if (_builtFor && _builtFor != std::pair<bool, PanelSide>{isPeeking(), _side}) {
        Glib::signal_idle().connect_once([this, alive = _alive] {
            if (*alive) rebuildContent();
        });
    }
}

// Sets the target at once and lets _shown follow. It jumps instead of animating when nothing has
// been placed yet or the panel is not mapped.
void DraggableCornerPanel::moveTo(PanelPoint target, bool animate) {
    _position = target;
    if (!animate || !_shown || !get_mapped()) {
        _motion.stop();
        _shown = target;
        queue_allocate();
        rebuildContent();
        return;
    }
    _animationFrom = *_shown;
    _motion.start(
        *this,
        [this](double t) {
            // The target is read at each step, so a resize during the move still ends in the right
            // place. From x 300 to 100, t 0.25 gives 250.
            const PanelPoint to = targetPosition();
            _shown = PanelPoint{_animationFrom.x + (to.x - _animationFrom.x) * t,
                                _animationFrom.y + (to.y - _animationFrom.y) * t};
            queue_allocate();
        },
        [this] {
            _shown = targetPosition();
            queue_allocate();
        });
    // Peeking is judged by the target, so the new content already shows while the panel moves.
    rebuildContent();
}

// Called at the end of a drag only; reveals and tucks are not stored.
void DraggableCornerPanel::remember() {
    if (!_preferences || _inputs.preferenceKey.empty() || !_position) return;
    const std::string text = encodePanelRestingSpot(_geometry.spotFor(_side, _position->y));
    // Not awaited: the panel has already moved; a failed write only costs the spot.
    auto task = runOnWorkerThread([preferences = _preferences, key = _inputs.preferenceKey, text] {
        preferences->setString(key, text);
    });
    // result() rethrows the worker's exception for logging. The callback does not use the panel,
    // so it needs no alive check.
    task.onDone([task] {
        try {
            task.result();
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("Corner panel spot not stored: ") + e.what(), "UI");
        }
    });
}

void DraggableCornerPanel::reveal() {
    _revealed = true;
    const PanelPoint from = _position.value_or(PanelPoint{_geometry.openX(_side), 0});
    moveTo(_geometry.clamped({_geometry.openX(_side), from.y}), true);
    // Assigning the new handle drops an earlier timer, so the five seconds count from the latest
    // reveal.
    _revealTimer = _timers.startOneShot(kRevealFor, [this, alive = _alive] {
        if (!*alive) return;
        _revealTimer.reset();
        if (!get_visible() || !_revealed) return;
        _revealed = false;
        moveTo({_geometry.tuckedX(_side), targetPosition().y}, true);
    });
}

// Ignored while hidden, without a peek width, during a drag, or before an allocation has given the
// area a width. The height on the side is kept.
void DraggableCornerPanel::tuck() {
    if (!get_visible() || _geometry.peek <= 0 || _dragging || _geometry.areaWidth <= 0) return;
    _revealTimer.reset();
    _revealed = false;
    moveTo(_geometry.clamped({_geometry.tuckedX(_side), targetPosition().y}), true);
}

void DraggableCornerPanel::updateGestureExclusion() {
    if (_geometry.peek <= 0 || _geometry.height <= 0 || _geometry.areaWidth <= 0 || !get_realized()) return;
    // Uses the target rather than _shown, so the excluded area is already right when a move
    // begins. Coordinates are the toplevel's: origin 50, x 200 and width 120 give 250 to 370.
    const PanelPoint at = targetPosition();
    Gtk::Widget* toplevel = get_toplevel();
    int originX = 0, originY = 0;
    translate_coordinates(*toplevel, 0, 0, originX, originY);
    const double left = originX + at.x, top = originY + at.y;
    _exclusion.setAreas({{left, top, left + _geometry.width, top + _geometry.height}}, get_scale_factor());
}

void DraggableCornerPanel::onDragBegin(double x, double y) {
    // The press is relative to the panel but the frame's allocation is not, so both are brought to
    // one origin: press 230, panel at 100, frame at 300 give 30 inside the frame.
    const auto frame = _frame.get_allocation();
    const auto own = get_allocation();
    const double fx = x + own.get_x() - frame.get_x(), fy = y + own.get_y() - frame.get_y();
    _pressOnPanel = fx >= 0 && fy >= 0 && fx < frame.get_width() && fy < frame.get_height();
    if (!_pressOnPanel) {
        gtk_gesture_set_state(_drag, GTK_EVENT_SEQUENCE_DENIED);
        return;
    }
    _lastDx = _lastDy = 0;
    // While peeking every press is the panel's: a tap reveals, a move drags.
    _tapWhilePeeking = isPeeking();
    if (_tapWhilePeeking) gtk_gesture_set_state(_drag, GTK_EVENT_SEQUENCE_CLAIMED);
}

void DraggableCornerPanel::startDragging() {
    gtk_gesture_set_state(_drag, GTK_EVENT_SEQUENCE_CLAIMED);
    _tapWhilePeeking = false;
    _dragging = true;
    _revealTimer.reset();
    _revealed = false;
    _motion.stop();
    // Starts from what is on screen, so catching the panel in mid-move does not make it leap to
    // its target.
    _position = _shown.value_or(targetPosition());
}

void DraggableCornerPanel::onDragUpdate(double dx, double dy) {
    if (!_pressOnPanel) return;
    if (!_dragging) {
        // Shorter moves stay a tap: offsets 3 and 4 make a distance of 5, under a threshold of 8.
        if (std::hypot(dx, dy) < dragThreshold()) return;
        startDragging();
    }
    // Offsets count from the press, so only the change since the last update is added: 20 then 26
    // moves 6. After being held at an edge, the panel turns back as soon as the pointer does.
    _position = _geometry.clamped({_position->x + dx - _lastDx, _position->y + dy - _lastDy});
    _lastDx = dx;
    _lastDy = dy;
    _shown = _position;
    queue_allocate();
}

void DraggableCornerPanel::onDragEnd() {
    if (!_pressOnPanel) return;
    _pressOnPanel = false;
    if (_dragging) {
        _dragging = false;
        const PanelPlacement placement = _geometry.snapped(*_position);
        // The side is set before moveTo(), whose rebuild reads it, and remember() comes last
        // because it stores the snapped _position.
        _side = placement.side;
        moveTo(placement.position, true);
        remember();
    } else if (_tapWhilePeeking) {
        _tapWhilePeeking = false;
        reveal();
    }
}

}  // namespace bramet
