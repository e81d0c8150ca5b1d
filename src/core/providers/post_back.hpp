#pragma once

// Hands work back to the GTK main loop: always deferred (never runs inside the
// caller), safe from any thread. Workers use it to deliver results; the
// posted function checks its owner's alive flag (and a generation, when a
// newer request may have replaced it) before touching anything. An exception
// thrown by the function is logged, never passed into GLib.

#include <functional>

namespace bramet {

void postToMainLoop(std::function<void()> fn);

}  // namespace bramet
