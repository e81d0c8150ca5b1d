#pragma once

// Page turns from a foot pedal or the keyboard. A USB page-turner pedal is a
// keyboard sending Page Down, arrows or letters: while the listener is
// enabled, its screen is in front and nobody types, a key (or MIDI trigger) of
// the stored bindings gives its action and an unbound Space toggles autoscroll; the key
// is then consumed, so bound keys win over the sheet's own key scrolling. An
// action within 200 ms of the last one passed on is dropped (a bouncing
// pedal). Main thread only.

#include <gdk/gdk.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "features/settings/domain/pedal_bindings.hpp"
#include "features/pedals/presentation/pedal_key_ids.hpp"
#include "features/pedals/presentation/providers/midi_input.hpp"

namespace Gtk {
class Widget;
}

namespace bramet {

class Router;
class WindowKeys;
enum class KeyPhase;

class PedalListener {
public:
    struct Inputs {
        std::function<bool()> enabled;
        std::function<PedalBindings()> bindings;
        std::function<void(PedalAction)> onAction;
        std::function<std::chrono::milliseconds()> now;  // monotonic
        // In front and nobody typing; none: always.
        std::function<bool()> inFront;
        // MIDI presses of bound triggers fire too (no Space-like fallback); none: keys only.
        MidiInput* midi = nullptr;
    };

    PedalListener(WindowKeys& keys, Inputs inputs);
    // The screen's own check: every page around `screen` is the top of its
    // navigator, no popup holds a grab, no text field has the focus.
    PedalListener(WindowKeys& keys, Gtk::Widget& screen, Router& router, Inputs inputs);
    ~PedalListener();
    PedalListener(const PedalListener&) = delete;
    PedalListener& operator=(const PedalListener&) = delete;

    // A key event; true when it was taken (tests call it directly). Only a
    // key-down fires; the repeats and the release of a key whose key-down
    // was taken are taken too, without firing.
    bool onKey(const GdkEventKey& event, KeyPhase phase);
    // A key-down of `keyval`.
    bool onKey(guint keyval, guint state);
    // A MIDI press (tests call it directly).
    void onMidi(const MidiPress& press);

private:
    bool listening() const;
    void fire(PedalAction action);

    WindowKeys& _keys;
    Inputs _in;
    int _id = 0;
    std::optional<std::chrono::milliseconds> _last;
    std::set<guint16> _held;  // the hardware keys whose key-down was taken
    std::unique_ptr<MidiInput::Subscription> _midi;
};

}  // namespace bramet
