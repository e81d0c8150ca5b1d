#pragma once

// Runs `then` once, in an idle turn after `widget` first draws, so work a
// start-up routine does never delays the first frame. Destroying the handle
// before then cancels it. `priority` is the idle's (Glib::PRIORITY_LOW for
// work that may wait behind everything else the frame set off). Main
// thread only.

#include <functional>
#include <memory>

#include <glibmm/main.h>
#include <gtkmm/widget.h>

namespace bramet {

class AfterFirstFrame {
public:
    AfterFirstFrame(Gtk::Widget& widget, std::function<void()> then, int priority = Glib::PRIORITY_DEFAULT_IDLE);
    ~AfterFirstFrame();
    AfterFirstFrame(const AfterFirstFrame&) = delete;
    AfterFirstFrame& operator=(const AfterFirstFrame&) = delete;

private:
    sigc::connection _draw;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
