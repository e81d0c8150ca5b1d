/*
 * Starts a one-shot timer on construction and creates the spinner only in its callback, so a
 * quicker load never builds one.
 */
#include "core/presentation/widgets/delayed_progress.hpp"

#include "core/presentation/widgets/progress_ring.hpp"

namespace bramet {

DelayedProgress::DelayedProgress(TimerSource& timers, std::chrono::milliseconds delay) {
    set_name("delayed_progress");
    set_hexpand(true);
    set_vexpand(true);
    _timer = timers.startOneShot(delay, [this] {
        _shown = true;
        _spinner = Gtk::make_managed<ProgressRing>();
        _spinner->set_size_request(40, 40);
        _spinner->set_halign(Gtk::ALIGN_CENTER);
        _spinner->set_valign(Gtk::ALIGN_CENTER);
        set_center_widget(*_spinner);
        // Added after construction, so the spinner needs its own show().
        _spinner->show();
        _spinner->start();
    });
}

}  // namespace bramet
