#pragma once

// Hands a function to a GLib main context (the GTK main loop by default).
// Always deferred, safe from any thread; an exception thrown by the function
// is logged, never passed into GLib.

#include <glib.h>

#include <functional>

namespace bramet {

// `context` null means the default main context.
void postToMainContext(GMainContext* context, std::function<void()> fn);

}  // namespace bramet
