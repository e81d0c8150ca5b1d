#pragma once

// What a screen that shows a song needs to take its pedals: the window's
// keys, the MIDI input, the router (a page reads whether it is in front) and
// the stored bindings. Built in this one place for every such screen (the
// song screen, live mode's song and break pages), so a pedal that turns the
// page on one of them turns it on all. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "features/settings/domain/pedal_bindings.hpp"

namespace bramet {

class MidiInput;
class ProviderScope;
class Router;
class WindowKeys;

struct PedalInputServices {
    // None where the scope has no window (router tests): no keys, no MIDI.
    WindowKeys* keys = nullptr;
    MidiInput* midi = nullptr;
    Router* router = nullptr;
    std::function<PedalBindings()> bindings = [] { return PedalBindings::defaults(); };
};

// The holders it reads stay alive in `keep`.
PedalInputServices pedalInputServicesOf(ProviderScope& scope, std::vector<std::shared_ptr<void>>& keep);

}  // namespace bramet
