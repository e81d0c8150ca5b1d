#pragma once

// Runs `then` once, in an idle turn after `widget` first draws, so work a
// start-up routine does never delays the first frame. Destroying the handle
// before then cancels it. Main thread only.

#include <functional>
#include <memory>

#include <gtkmm/widget.h>

namespace bramet {

class AfterFirstFrame {
public:
    AfterFirstFrame(Gtk::Widget& widget, std::function<void()> then);
    ~AfterFirstFrame();
    AfterFirstFrame(const AfterFirstFrame&) = delete;
    AfterFirstFrame& operator=(const AfterFirstFrame&) = delete;

private:
    sigc::connection _draw;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
