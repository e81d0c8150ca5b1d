#pragma once

// GDK key values to the key ids the bindings store. Settings rows and
// backups carry these ids, so the table is frozen: a key keeps its id
// across versions. Main thread only (GDK).

#include <gdk/gdk.h>

#include <cstdint>
#include <optional>

namespace bramet {

// The logical key id of a key value (keypad keys share their main key's
// id, a letter is its lower-case character), or none for a key without one.
std::optional<std::int64_t> pedalKeyIdOf(guint keyval);

// Ctrl, Alt and Super chords are shortcuts, never pedal keys (a pedal sends none).
bool isShortcutChord(guint state);

}  // namespace bramet
