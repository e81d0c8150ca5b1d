#pragma once

// The learn sheet: waits for the next key or MIDI press and gives back its
// key id. Escape, Go Back and Browser Back are refused with a sentence (a
// second Escape closes the sheet as usual); modifiers, Tab and Ctrl/Alt/Super
// chords are never pedal keys and pass on. After 6 s without a press it
// shows troubleshooting advice. Only the first press is learnt.
// Main thread only.

#include <cstdint>
#include <optional>

#include "core/presentation/widgets/sheet_host.hpp"
#include "features/pedals/presentation/pedal_screen_deps.hpp"

namespace bramet {

Pending<std::optional<std::int64_t>> showPedalLearnSheet(PedalScreenDeps deps, PedalAction action);

}  // namespace bramet
