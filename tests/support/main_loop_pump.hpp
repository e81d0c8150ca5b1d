#pragma once

// Runs a GLib main context until a condition holds, with a wall-clock bound
// so that an answer that never comes fails the test instead of hanging it.

#include <glib.h>

#include <functional>

namespace bramet::test {

// True when `done` held before `limitSeconds` passed.
inline bool pumpMainContextUntil(GMainContext* context, const std::function<bool()>& done, int limitSeconds = 30) {
    bool expired = false;
    GSource* limit = g_timeout_source_new_seconds(static_cast<guint>(limitSeconds));
    g_source_set_callback(
        limit,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired, nullptr);
    g_source_attach(limit, context);
    while (!done() && !expired) g_main_context_iteration(context, TRUE);
    g_source_destroy(limit);
    g_source_unref(limit);
    return done();
}

}  // namespace bramet::test
