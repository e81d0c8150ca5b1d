#include "core/presentation/widgets/scrub_menu.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/overlay.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>

#include <gtkmm/container.h>

#include "core/presentation/widgets/drop_managed_child.hpp"
#include "core/providers/glib_timer_source.hpp"

namespace bramet {

namespace {

// How long a still press takes to start a slide (a long press).
constexpr std::chrono::milliseconds kHoldDelay{500};

double scrubDragThreshold() {
    auto settings = Gtk::Settings::get_default();
    return settings ? settings->property_gtk_dnd_drag_threshold().get_value() : 8;
}

}  // namespace

ScrubMenuController::~ScrubMenuController() {
    if (_anchor) _anchor->_controller = nullptr;
}

void ScrubMenuController::close() {
    if (_anchor) _anchor->close();
}

void ScrubMenuController::rebuild() {
    if (_anchor && _anchor->isOpen()) _anchor->buildMenu();
}

bool ScrubMenuController::isOpen() const { return _anchor && _anchor->isOpen(); }

void scrubDragBegin(GtkGestureDrag*, double x, double y, gpointer self) {
    static_cast<ScrubMenuAnchor*>(self)->onDragBegin(x, y);
}
void scrubDragUpdate(GtkGestureDrag*, double dx, double dy, gpointer self) {
    static_cast<ScrubMenuAnchor*>(self)->onDragUpdate(dx, dy);
}
void scrubDragEnd(GtkGestureDrag*, double, double, gpointer self) { static_cast<ScrubMenuAnchor*>(self)->onDragEnd(); }
void scrubOutsidePressed(GtkGestureMultiPress*, int, double x, double y, gpointer self) {
    static_cast<ScrubMenuAnchor*>(self)->onOutsidePress(x, y);
}
void scrubMenuReleased(GtkGestureMultiPress*, int, double x, double y, gpointer self) {
    static_cast<ScrubMenuAnchor*>(self)->onMenuRelease(x, y);
}

ScrubMenuAnchor::ScrubMenuAnchor(ScrubMenuController& controller, ScrubMenuInputs inputs,
                                 const ButtonBuilder& buttonBuilder, TimerSource* timers)
    : _controller(&controller),
      _inputs(std::move(inputs)),
      _timers(timers),
      _scroll(Gtk::Adjustment::create(0, 0, 0)) {
    if (!_timers) {
        _ownTimers = std::make_unique<GlibTimerSource>();
        _timers = _ownTimers.get();
    }
    set_visible_window(false);
    set_name("scrub_menu_anchor");
    if (_controller->_anchor && _controller->_anchor != this) _controller->_anchor->_controller = nullptr;
    _controller->_anchor = this;

    Gtk::Widget& button = buttonBuilder([this] { toggle(); });
    add(button);
    button.show();

    // Capture phase: the slide is seen before the button's own click, and a
    // claimed slide cancels that click.
    _drag = gtk_gesture_drag_new(GTK_WIDGET(gobj()));
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(_drag), GTK_PHASE_CAPTURE);
    g_signal_connect(_drag, "drag-begin", G_CALLBACK(scrubDragBegin), this);
    g_signal_connect(_drag, "drag-update", G_CALLBACK(scrubDragUpdate), this);
    g_signal_connect(_drag, "drag-end", G_CALLBACK(scrubDragEnd), this);

    // Ahead of the button's own handler: while the menu is open Enter
    // chooses the highlighted row instead of clicking the button.
    button.signal_key_press_event().connect(
        [this](GdkEventKey* event) { return onKey(event->keyval); }, false);

    // The menu follows the button when the screen lays it out elsewhere.
    signal_size_allocate().connect([this](Gtk::Allocation&) {
        if (isOpen()) place();
    });
}

ScrubMenuAnchor::~ScrubMenuAnchor() {
    *_alive = false;
    _hold.reset();
    // The end removes the menu without telling the owner: it is going too.
    removeMenu();
    if (_controller && _controller->_anchor == this) _controller->_anchor = nullptr;
    g_object_unref(_drag);
    if (_outside) g_object_unref(_outside);
}

void ScrubMenuAnchor::update(ScrubMenuInputs inputs) {
    _inputs = std::move(inputs);
    if (!isOpen()) return;
    Glib::signal_idle().connect_once([this, alive = _alive] {
        if (*alive && isOpen()) buildMenu();
    });
}

void ScrubMenuAnchor::setController(ScrubMenuController& controller) {
    if (&controller == _controller) return;
    if (_controller && _controller->_anchor == this) _controller->_anchor = nullptr;
    _controller = &controller;
    if (_controller->_anchor && _controller->_anchor != this) _controller->_anchor->_controller = nullptr;
    _controller->_anchor = this;
    if (isOpen()) update(_inputs);
}

void ScrubMenuAnchor::interacted() {
    if (_inputs.onInteraction) _inputs.onInteraction();
}

void ScrubMenuAnchor::toggle() {
    interacted();
    if (isOpen()) {
        close();
    } else {
        open();
    }
}

Gtk::Overlay* ScrubMenuAnchor::hostOverlay() {
    Gtk::Overlay* found = nullptr;
    for (Gtk::Widget* w = get_parent(); w; w = w->get_parent()) {
        if (auto* overlay = dynamic_cast<Gtk::Overlay*>(w)) found = overlay;
    }
    return found;
}

void ScrubMenuAnchor::open() {
    close();
    Gtk::Overlay* host = hostOverlay();
    if (!host || !get_realized() || get_allocated_width() <= 1) return;
    if (host != _host) {
        if (_outside) g_object_unref(_outside);
        _host = host;
        _outside = gtk_gesture_multi_press_new(GTK_WIDGET(host->gobj()));
        gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(_outside), GTK_PHASE_NONE);
        g_signal_connect(_outside, "pressed", G_CALLBACK(scrubOutsidePressed), this);
    }
    auto* wrapper = Gtk::make_managed<Gtk::EventBox>();
    wrapper->set_name("scrub_menu");
    wrapper->set_halign(Gtk::ALIGN_START);
    wrapper->set_valign(Gtk::ALIGN_START);
    _menu = wrapper;
    _menuObject = wrapper->gobj();
    g_object_add_weak_pointer(G_OBJECT(_menuObject), &_menuObject);
    // A click on a row picks it. The menu's own box takes the click: it sits
    // in the overlay's window above the rows, so the pointer's events reach
    // it and never the card inside. The gesture goes with the box.
    GtkGesture* tap = gtk_gesture_multi_press_new(GTK_WIDGET(wrapper->gobj()));
    g_signal_connect(tap, "released", G_CALLBACK(scrubMenuReleased), this);
    g_object_set_data_full(G_OBJECT(wrapper->gobj()), "bramet-scrub-menu-tap", tap, g_object_unref);
    place();
    _host->add_overlay(*wrapper);
    // Once the list has its size, show the current row 120 px below its top.
    _keptScroll.reset();
    buildMenu();
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(_outside), GTK_PHASE_CAPTURE);
    if (_inputs.onOpened) _inputs.onOpened();
}

void ScrubMenuAnchor::place() {
    int originX = 0, originY = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(gobj()), GTK_WIDGET(_host->gobj()), 0, 0, &originX, &originY);
    const double centreX = originX + get_allocated_width() / 2.0;
    const double bottom = originY + get_allocated_height();
    auto box = placeScrubMenu(centreX, bottom, _inputs.menuWidth, _host->get_allocated_width());
    if (_box == box) return;
    _box = box;
    _menu->set_margin_start(static_cast<int>(std::lround(box.left)));
    _menu->set_margin_top(static_cast<int>(std::lround(box.top)));
    _menu->set_size_request(static_cast<int>(std::lround(box.width)), -1);
}

void ScrubMenuAnchor::buildMenu() {
    auto* wrapper = static_cast<Gtk::EventBox*>(_menu);
    // A rebuilt card shows the rows where the old one had them, unless the
    // old one never got its size.
    if (_firstScroll.connected()) {
        _firstScroll.disconnect();
    } else if (wrapper->get_child() && _scroll->get_page_size() > 0) {
        _keptScroll = _scroll->get_value();
    }
    // Each card scrolls with an adjustment of its own: a scroll area keeps
    // handlers on its adjustment until it is finalized, so a shared one would
    // run the old card's scrollbar handlers on a card already gone.
    _scroll = Gtk::Adjustment::create(0, 0, 0);
    if (Gtk::Widget* old = wrapper->get_child()) dropManagedChild(*wrapper, *old);
    if (!_inputs.menuBuilder) return;
    ScrubMenuContext context{_hovered, _scroll, static_cast<double>(_host->get_allocated_height())};
    Gtk::Widget& menu = _inputs.menuBuilder(context);
    wrapper->add(menu);
    wrapper->show_all();
    _firstScroll = _scroll->signal_changed().connect([this] {
        if (_scroll->get_page_size() <= 0) return;
        _firstScroll.disconnect();
        scrollToCurrent();
    });
}

void ScrubMenuAnchor::scrollToCurrent() {
    const double maxScroll = _scroll->get_upper() - _scroll->get_page_size();
    _scroll->set_value(_keptScroll ? std::clamp(*_keptScroll, 0.0, std::max(0.0, maxScroll))
                                   : scrubInitialScroll(_inputs.currentIndex, _inputs.rowHeight, maxScroll));
}

void ScrubMenuAnchor::removeMenu() {
    if (!_menu) return;
    Gtk::Widget* menu = _menu;
    _menu = nullptr;
    _firstScroll.disconnect();
    _keptScroll.reset();
    if (_outside) gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(_outside), GTK_PHASE_NONE);
    if (!_menuObject) return;
    g_object_remove_weak_pointer(G_OBJECT(_menuObject), &_menuObject);
    _menuObject = nullptr;
    if (auto* parent = static_cast<Gtk::Container*>(menu->get_parent())) {
        // The card's shadow reaches past its allocation, over the panes below:
        // the whole layer is repainted so no patch of it stays behind.
        parent->queue_draw();
        dropManagedChild(*parent, *menu);
    }
}

void ScrubMenuAnchor::close() {
    if (!isOpen()) return;
    removeMenu();
    _hovered.set(std::nullopt);
    _box.reset();
    if (_inputs.onClosed) _inputs.onClosed();
}

void ScrubMenuAnchor::updateHovered(double hostX, double hostY) {
    if (!_box) return;
    const double offset = _scroll->get_page_size() > 0 ? _scroll->get_value() : 0;
    _hovered.set(scrubHoveredRow(hostX, hostY, *_box, offset, _inputs.rowHeight, _inputs.itemCount));
}

void ScrubMenuAnchor::onDragBegin(double x, double y) {
    _pressed = true;
    _pressX = x;
    _pressY = y;
    _hold = _timers->startOneShot(kHoldDelay, [this, alive = _alive] {
        if (*alive && _pressed && !_scrubbing) startScrubbing();
    });
}

void ScrubMenuAnchor::startScrubbing() {
    _hold.reset();
    _scrubbing = true;
    // Claimed: the button's own click is cancelled, the release is ours.
    gtk_gesture_set_state(_drag, GTK_EVENT_SEQUENCE_CLAIMED);
    interacted();
    open();
    onDragUpdate(0, 0);
}

void ScrubMenuAnchor::onDragUpdate(double dx, double dy) {
    if (!_pressed) return;
    if (!_scrubbing) {
        if (std::hypot(dx, dy) < scrubDragThreshold()) return;
        startScrubbing();
        return;  // startScrubbing measured the first position with (0, 0)
    }
    double offsetX = 0, offsetY = 0;
    if (!gtk_gesture_drag_get_offset(GTK_GESTURE_DRAG(_drag), &offsetX, &offsetY)) {
        offsetX = dx;
        offsetY = dy;
    }
    if (!_host) return;
    int originX = 0, originY = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(gobj()), GTK_WIDGET(_host->gobj()), 0, 0, &originX, &originY);
    interacted();
    updateHovered(originX + _pressX + offsetX, originY + _pressY + offsetY);
}

void ScrubMenuAnchor::onDragEnd() {
    _pressed = false;
    _hold.reset();
    if (_scrubbing) endScrubbing();
}

void ScrubMenuAnchor::endScrubbing() {
    _scrubbing = false;
    const std::optional<int> chosen = _hovered.get();
    close();
    if (chosen && _inputs.onSelected) _inputs.onSelected(*chosen);
}

bool ScrubMenuAnchor::onKey(guint keyval) {
    if (!isOpen()) return false;  // Enter and Space reach the button, which opens
    switch (keyval) {
        case GDK_KEY_Escape:
            close();
            return true;
        case GDK_KEY_Up:
        case GDK_KEY_Down: {
            if (_inputs.itemCount <= 0) return true;
            const int from = _hovered.get().value_or(_inputs.currentIndex);
            const int next = std::clamp(from + (keyval == GDK_KEY_Up ? -1 : 1), 0, _inputs.itemCount - 1);
            _hovered.set(next);
            // Keep the highlighted row in view.
            const double top = next * _inputs.rowHeight;
            const double page = _scroll->get_page_size();
            if (top < _scroll->get_value()) {
                _scroll->set_value(top);
            } else if (page > 0 && top + _inputs.rowHeight > _scroll->get_value() + page) {
                _scroll->set_value(top + _inputs.rowHeight - page);
            }
            return true;
        }
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter: {
            const int chosen = _hovered.get().value_or(_inputs.currentIndex);
            close();
            if (_inputs.onSelected && chosen >= 0 && chosen < _inputs.itemCount) _inputs.onSelected(chosen);
            return true;
        }
        default:
            return false;
    }
}

void ScrubMenuAnchor::onMenuRelease(double x, double y) {
    if (!_menu || !_host || _scrubbing) return;
    int hostX = 0, hostY = 0;
    if (!gtk_widget_translate_coordinates(GTK_WIDGET(_menu->gobj()), GTK_WIDGET(_host->gobj()), static_cast<int>(x),
                                          static_cast<int>(y), &hostX, &hostY)) {
        return;
    }
    updateHovered(hostX, hostY);
    const std::optional<int> chosen = _hovered.get();
    if (!chosen) return;
    interacted();
    // Not in this handler: closing destroys the box whose gesture calls it.
    Glib::signal_idle().connect_once([this, alive = _alive, menu = _menu, index = *chosen] {
        if (!*alive || _menu != menu) return;
        close();
        if (_inputs.onSelected && index >= 0 && index < _inputs.itemCount) _inputs.onSelected(index);
    });
}

void ScrubMenuAnchor::onOutsidePress(double x, double y) {
    if (!_menu || !_host) return;
    auto inside = [&](Gtk::Widget& w) {
        int wx = 0, wy = 0;
        if (!gtk_widget_translate_coordinates(GTK_WIDGET(_host->gobj()), GTK_WIDGET(w.gobj()), static_cast<int>(x),
                                              static_cast<int>(y), &wx, &wy)) {
            return false;
        }
        return wx >= 0 && wy >= 0 && wx < w.get_allocated_width() && wy < w.get_allocated_height();
    };
    // The button toggles by itself; a press in the menu belongs to its rows.
    if (inside(*_menu) || inside(*this)) return;
    // Not in this handler: the gesture that calls it is switched off by close().
    Glib::signal_idle().connect_once([this, alive = _alive] {
        if (*alive) close();
    });
}

}  // namespace bramet
