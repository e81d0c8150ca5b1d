#pragma once

// A short message at the bottom of the editor with an optional action
// ("Undo"), closed by its timer. Stands in for the app's snack bars until
// the shared snack-bar host is available to the editor. Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include "core/providers/timer_source.hpp"

namespace bramet {

class EditorNotice : public Gtk::Revealer {
public:
    explicit EditorNotice(TimerSource& timers);

    void show(const std::string& text, std::chrono::milliseconds duration, const std::string& actionLabel = {},
              std::function<void()> action = {});
    void hide();
    std::string text() const { return _label.get_text(); }

private:
    TimerSource& _timers;
    Gtk::Box _box{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Label _label;
    Gtk::Button _action;
    std::function<void()> _onAction;
    std::unique_ptr<TimerHandle> _timer;
};

}  // namespace bramet
