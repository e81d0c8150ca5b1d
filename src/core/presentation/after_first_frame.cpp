/*
 * A draw handler disconnects itself at the first draw and queues the work as an idle. The
 * destructor disconnects the handler too, but an idle already queued still comes, finds its weak
 * pointer expired and does nothing.
 */
#include "core/presentation/after_first_frame.hpp"

#include <glibmm/main.h>

namespace bramet {

AfterFirstFrame::AfterFirstFrame(Gtk::Widget& widget, std::function<void()> then, int priority) {
    _draw = widget.signal_draw().connect(
        [this, then = std::move(then), priority](const Cairo::RefPtr<Cairo::Context>&) {
            // Copied first: disconnecting lets the slot, and what it holds, go.
            auto run = then;
            _draw.disconnect();
            Glib::signal_idle().connect_once(
                [alive = std::weak_ptr<bool>(_alive), run] {
                    if (!alive.expired()) run();
                },
                priority);
            return false;
        },
        true);
}

AfterFirstFrame::~AfterFirstFrame() { _draw.disconnect(); }

}  // namespace bramet
