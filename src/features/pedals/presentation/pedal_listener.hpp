#pragma once

// Page turns from a foot pedal or the keyboard. A USB page-turner pedal is a
// keyboard sending Page Down, arrows or letters: while the listener is
// enabled, its screen is in front and nobody types, a key of the stored
// bindings gives its action and an unbound Space toggles autoscroll; the key
// is then consumed, so bound keys win over the sheet's own key scrolling. An
// action within 200 ms of the last one passed on is dropped (a bouncing
// pedal). MIDI pedals come later. Main thread only.

#include <gdk/gdk.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "features/pedals/domain/pedal_bindings.hpp"
#include "features/pedals/presentation/pedal_key_ids.hpp"

namespace Gtk {
class Widget;
}

namespace bramet {

class Router;
class WindowKeys;

class PedalListener {
public:
    struct Inputs {
        std::function<bool()> enabled;
        std::function<PedalBindings()> bindings;
        std::function<void(PedalAction)> onAction;
        std::function<std::chrono::milliseconds()> now;  // monotonic
        // In front and nobody typing; none: always.
        std::function<bool()> inFront;
    };

    PedalListener(WindowKeys& keys, Inputs inputs);
    // The screen's own check: every page around `screen` is the top of its
    // navigator, no popup holds a grab, no text field has the focus.
    PedalListener(WindowKeys& keys, Gtk::Widget& screen, Router& router, Inputs inputs);
    ~PedalListener();
    PedalListener(const PedalListener&) = delete;
    PedalListener& operator=(const PedalListener&) = delete;

    // A key press; true when it was taken (tests call it directly).
    bool onKey(guint keyval, guint state);

private:
    WindowKeys& _keys;
    Inputs _in;
    int _id = 0;
    std::optional<std::chrono::milliseconds> _last;
};

}  // namespace bramet
