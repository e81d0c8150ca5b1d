#pragma once

// SnackBarHost: the app's one place for snack bars, a layer at the bottom
// of the root overlay. Bars queue and show one at a time. Main thread only.
//
// How to show one:
//
//   auto bar = showAutoSnackBar(host, timers, {.text = "Song deleted", .actionLabel = "Undo",
//                                              .onAction = [this] { undo(); }});
//   bar->signalClosed().connect([this](SnackBarClosedReason why) {
//       if (why != SnackBarClosedReason::action) commitDeletion();
//   });
//
// showAutoSnackBar starts the bar's timer when the bar comes into view, so a
// bar queued behind another is seen for its whole duration; a bar with an
// action still closes after it (its reason is then `timeout`).

#include <gtkmm/box.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <memory>
#include <string>

#include "core/providers/timer_source.hpp"

namespace Gtk {
class GestureDrag;
}

namespace bramet {

enum class SnackBarClosedReason { action, dismiss, swipe, hide, remove, timeout };

struct SnackBar {
    std::string text;
    std::string actionLabel;  // empty: no action button
    std::function<void()> onAction;
    std::chrono::milliseconds duration{4000};
    // A paler line under the text, at most two lines (empty: none).
    std::string detail;
    // A text button at the right of the text (empty: none). It closes the
    // bar with `dismiss`, then runs onSecondary.
    std::string secondaryLabel;
    std::function<void()> onSecondary;
};

class SnackBarHost;
class SnackBarController;
std::shared_ptr<SnackBarController> showAutoSnackBar(SnackBarHost& host, TimerSource& timers, SnackBar bar);

// One shown or queued bar. The first close wins; it is told through
// signalClosed exactly once.
class SnackBarController {
public:
    sigc::signal<void(SnackBarClosedReason)>& signalClosed() { return _closed; }
    bool isClosed() const { return _reason.has_value(); }
    std::optional<SnackBarClosedReason> reason() const { return _reason; }
    // Takes the bar away (or out of the queue) with `reason`.
    void close(SnackBarClosedReason reason = SnackBarClosedReason::hide);

private:
    friend class SnackBarHost;
    friend std::shared_ptr<SnackBarController> showAutoSnackBar(SnackBarHost&, TimerSource&, SnackBar);
    std::weak_ptr<bool> _hostAlive;
    SnackBarHost* _host = nullptr;
    std::optional<SnackBarClosedReason> _reason;
    std::unique_ptr<TimerHandle> _timer;
    // Starts the timer once the bar shows (set while it waits in the queue).
    std::function<void()> _startTimer;
    sigc::signal<void(SnackBarClosedReason)> _closed;
};

class SnackBarHost : public Gtk::Box {
public:
    SnackBarHost();
    ~SnackBarHost() override;

    // Shows `bar` now, or after the bars before it.
    std::shared_ptr<SnackBarController> enqueue(SnackBar bar);
    // The bar on screen, if any (tests, the gallery).
    std::shared_ptr<SnackBarController> current() const { return _current; }
    std::size_t queued() const { return _queue.size(); }
    const std::string& currentText() const { return _currentText; }

    // Closes the bar on screen by a swipe (a horizontal drag).
    void swipeCurrent();
    // Closes every bar, shown or waiting, as removed: the window is going.
    // Called while the holders their close handlers reach still live (a
    // deletion waiting on its Undo is committed then).
    void removeAll();

private:
    friend class SnackBarController;
    struct Queued {
        SnackBar bar;
        std::shared_ptr<SnackBarController> controller;
    };
    void closeController(SnackBarController& controller, SnackBarClosedReason reason);
    void showNext();
    void clearBar();

    std::deque<Queued> _queue;
    std::shared_ptr<SnackBarController> _current;
    std::string _currentText;
    Gtk::Widget* _bar = nullptr;
    Glib::RefPtr<Gtk::GestureDrag> _swipe;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Shows `bar` on `host` and closes it with `timeout` after its duration,
// counted from when it shows (now, or once the bars before it are gone),
// unless it closed before. Returns its controller at once.
std::shared_ptr<SnackBarController> showAutoSnackBar(SnackBarHost& host, TimerSource& timers, SnackBar bar);

}  // namespace bramet
