/*
 * Shows snack bars one at a time, in the order they were queued, and tells each bar's listeners
 * why it closed. A bar enters through enqueue, and showNext builds its widgets once nothing else
 * is on screen. Buttons, swipe and timer all close through the controller, which hands over to
 * closeController while the host lives; that records the reason, takes the bar away, emits the
 * signal and brings up the next. Callers share the controllers and may keep them longer than the
 * host, so the shared _alive flag is checked before the host pointer is used.
 */
#include "core/presentation/widgets/snack_bar_host.hpp"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/component_css.hpp"

namespace bramet {

namespace {
// A sideways drag over a third of the bar's width throws it away.
constexpr double kSwipeShare = 1.0 / 3.0;
}  // namespace

// While the host lives it has to do the closing, since its queue and widgets change too. Once
// _alive is false or gone, only the controller's own state is left to settle. The reason is set
// before the signal goes out, so a handler that calls close again returns at the first line.
void SnackBarController::close(SnackBarClosedReason reason) {
    if (_reason) return;
    if (auto alive = _hostAlive.lock(); alive && *alive && _host) {
        _host->closeController(*this, reason);
        return;
    }
    _reason = reason;
    _timer.reset();
    _startTimer = nullptr;
    _closed.emit(reason);
}

SnackBarHost::SnackBarHost() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("snack_bar_host");
    installComponentCss(*this);
    get_style_context()->add_class("bramet-snack-bar-host");
    // Over the pages, bottom centre, only as large as the bar it shows.
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_END);
    // A show_all on a parent must not bring up the empty host; showNext and clearBar show and hide
    // it.
    set_no_show_all(true);
}

SnackBarHost::~SnackBarHost() {
    *_alive = false;
    // Owed reasons: bars still shown or waiting are removed with the host.
    auto current = std::move(_current);
    auto queue = std::move(_queue);
    // With _alive already false, close takes the controller's own path here and does not call back
    // into closeController.
    if (current) current->close(SnackBarClosedReason::remove);
    for (auto& q : queue) q.controller->close(SnackBarClosedReason::remove);
}

void SnackBarHost::removeAll() {
    // The waiting ones first: closing the shown bar would bring the next up.
    while (!_queue.empty() || _current) {
        // With A shown and B and C waiting, the order is B, C, A. _current stays set while the
        // queue empties, so closeController brings up nothing in between.
        auto controller = !_queue.empty() ? _queue.front().controller : _current;
        closeController(*controller, SnackBarClosedReason::remove);
    }
}

std::shared_ptr<SnackBarController> SnackBarHost::enqueue(SnackBar bar) {
    auto controller = std::make_shared<SnackBarController>();
    controller->_hostAlive = _alive;
    controller->_host = this;
    _queue.push_back({std::move(bar), controller});
    // A close handler may call this while _current is empty but older bars wait. The new bar is
    // already at the back, so showNext brings up the oldest and the order holds.
    if (!_current) showNext();
    return controller;
}

// Setting the reason first makes a second close return at once, even one made from inside a
// handler. The shown bar is taken down and _current emptied before the signal, so handlers no
// longer find it on the host. A waiting bar just leaves the queue, and the one on screen stays.
void SnackBarHost::closeController(SnackBarController& controller, SnackBarClosedReason reason) {
    if (controller._reason) return;
    controller._reason = reason;
    controller._timer.reset();
    controller._startTimer = nullptr;
    // Hold it: the last reference may be the queue or _current.
    std::shared_ptr<SnackBarController> keep;
    if (_current.get() == &controller) {
        keep = _current;
        clearBar();
        _current.reset();
    } else {
        for (auto it = _queue.begin(); it != _queue.end(); ++it) {
            if (it->controller.get() == &controller) {
                keep = it->controller;
                _queue.erase(it);
                break;
            }
        }
    }
    // A std::exception from a handler stops here, so the next bar still gets its turn.
    try {
        controller._closed.emit(reason);
    } catch (const std::exception& e) {
        AppLogger::error("A snack bar's close handler failed", e, "UI");
    }
    // A handler may have queued a bar and so filled _current already; calling showNext then would
    // replace a bar still on screen.
    if (!_current && *_alive) showNext();
}

void SnackBarHost::clearBar() {
    _swipe.reset();
    if (_bar) {
        remove(*_bar);
        // The row is made with plain new, not make_managed, so the host owns it and must delete it
        // after taking it out.
        delete _bar;
        _bar = nullptr;
    }
    _currentText.clear();
    hide();
}

void SnackBarHost::showNext() {
    if (_queue.empty()) return;
    auto next = std::move(_queue.front());
    _queue.pop_front();
    _current = next.controller;
    _currentText = next.bar.text;

    auto* row = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_name("snack_bar");
    row->get_style_context()->add_class("snack-bar");
    auto* label = Gtk::make_managed<Gtk::Label>(next.bar.text);
    label->set_name("snack_bar_text");
    label->set_line_wrap(true);
    label->set_max_width_chars(60);
    label->set_xalign(0);
    if (next.bar.detail.empty()) {
        label->set_margin_top(8);
        label->set_margin_bottom(8);
        row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    } else {
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->set_margin_top(8);
        texts->set_margin_bottom(8);
        texts->set_valign(Gtk::ALIGN_CENTER);
        texts->pack_start(*label, Gtk::PACK_SHRINK);
        auto* detail = Gtk::make_managed<Gtk::Label>(next.bar.detail);
        detail->set_name("snack_bar_detail");
        detail->get_style_context()->add_class("snack-bar-detail");
        detail->set_line_wrap(true);
        detail->set_lines(2);
        detail->set_ellipsize(Pango::ELLIPSIZE_END);
        detail->set_max_width_chars(60);
        detail->set_xalign(0);
        texts->pack_start(*detail, Gtk::PACK_SHRINK);
        row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    }
    if (!next.bar.secondaryLabel.empty()) {
        auto* secondary = Gtk::make_managed<Gtk::Button>(next.bar.secondaryLabel);
        secondary->set_name("snack_bar_secondary");
        secondary->get_style_context()->add_class("snack-bar-secondary");
        secondary->set_relief(Gtk::RELIEF_NONE);
        secondary->set_valign(Gtk::ALIGN_CENTER);
        std::weak_ptr<SnackBarController> weak = _current;
        auto onSecondary = next.bar.onSecondary;
        secondary->signal_clicked().connect([weak, onSecondary] {
            auto controller = weak.lock();
            // A click that comes after the bar has closed, by its timer for instance, does
            // nothing, so the callback runs at most once.
            if (!controller || controller->isClosed()) return;
            controller->close(SnackBarClosedReason::dismiss);
            if (onSecondary) onSecondary();
        });
        row->pack_start(*secondary, Gtk::PACK_SHRINK);
    }
    if (!next.bar.actionLabel.empty()) {
        auto* action = Gtk::make_managed<Gtk::Button>(next.bar.actionLabel);
        action->set_name("snack_bar_action");
        action->get_style_context()->add_class("snack-bar-action");
        action->set_relief(Gtk::RELIEF_NONE);
        action->set_valign(Gtk::ALIGN_CENTER);
        std::weak_ptr<SnackBarController> weak = _current;
        auto onAction = next.bar.onAction;
        action->signal_clicked().connect([weak, onAction] {
            auto controller = weak.lock();
            if (!controller || controller->isClosed()) return;
            // Closed first: an Undo that shows another bar finds this one gone.
            controller->close(SnackBarClosedReason::action);
            if (onAction) onAction();
        });
        row->pack_start(*action, Gtk::PACK_SHRINK);
    }
    _bar = row;
    pack_start(*row, Gtk::PACK_SHRINK);
    row->show_all();
    show();

    _swipe = Gtk::GestureDrag::create(*this);
    _swipe->set_button(GDK_BUTTON_PRIMARY);
    _swipe->signal_drag_update().connect([this](double dx, double) {
        // The bar fades with the distance dragged, down to 0.2. On a host 300 px wide, 90 px gives
        // 0.7 and 270 px gives 0.2 instead of 0.1. The inner max keeps a zero width from dividing.
        if (_bar) _bar->set_opacity(std::max(0.2, 1.0 - std::abs(dx) / std::max(1, get_allocated_width())));
    });
    _swipe->signal_drag_end().connect([this](double dx, double) {
        if (std::abs(dx) > get_allocated_width() * kSwipeShare) {
            // Closing resets _swipe and deletes the bar, so it waits until this gesture's own
            // signal has returned. The copy of _alive tells the idle call whether the host is
            // still there. At 300 px wide, 110 px closes the bar and 90 px restores it.
            Glib::signal_idle().connect_once([alive = _alive, this] {
                if (*alive) swipeCurrent();
            });
        } else if (_bar) {
            _bar->set_opacity(1.0);
        }
    });
    // Set only for a bar that waited in the queue; moving it out first means it runs once.
    if (auto startTimer = std::move(_current->_startTimer)) {
        _current->_startTimer = nullptr;
        startTimer();
    }
}

void SnackBarHost::swipeCurrent() {
    if (_current) _current->close(SnackBarClosedReason::swipe);
}

std::shared_ptr<SnackBarController> showAutoSnackBar(SnackBarHost& host, TimerSource& timers, SnackBar bar) {
    const auto duration = bar.duration;
    auto controller = host.enqueue(std::move(bar));
    if (controller->isClosed()) return controller;
    // The controller stores both closures below, so a strong pointer in them would keep it alive
    // through itself. The timer source is held by reference and must outlive a waiting bar.
    std::weak_ptr<SnackBarController> weak = controller;
    // Counted from when the bar comes into view: one waiting behind another
    // would otherwise run out unseen, its action with it.
    auto startTimer = [weak, &timers, duration] {
        auto c = weak.lock();
        if (!c || c->isClosed()) return;
        c->_timer = timers.startOneShot(duration, [weak] {
            if (auto shown = weak.lock(); shown && !shown->isClosed()) shown->close(SnackBarClosedReason::timeout);
        });
    };
    // A bar shown at once went through showNext before any _startTimer could be set, so its timer
    // is started here.
    if (host.current() == controller) {
        startTimer();
    } else {
        controller->_startTimer = std::move(startTimer);
    }
    return controller;
}

}  // namespace bramet
