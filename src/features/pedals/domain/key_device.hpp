#pragma once

// The input device of a key or MIDI press: a stable id (MIDI devices:
// "midi:" and the device's name) and a name for the user, maybe empty.
// Immutable value; any thread.

#include <string>

namespace bramet {

struct KeyDevice {
    std::string id;
    std::string name;
    // The computer's own keyboard (or a program's keys): never a pedal.
    bool mainKeyboard = false;

    friend bool operator==(const KeyDevice&, const KeyDevice&) = default;
};

}  // namespace bramet
