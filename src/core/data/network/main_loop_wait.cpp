/*
 * Turns a one-shot GLib timer into a task.
 */
#include "core/data/network/main_loop_wait.hpp"

namespace bramet {

Task<void> mainLoopDelay(std::chrono::milliseconds wait) {
    auto* completer = new Completer<void>();
    auto task = completer->task();
    // A negative wait becomes 0; cast directly, it would wrap to a huge delay.
    auto ms = wait.count() < 0 ? 0 : static_cast<guint>(wait.count());
    // The destroy notify frees the completer.
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, ms,
        [](gpointer data) -> gboolean {
            static_cast<Completer<void>*>(data)->complete();
            return G_SOURCE_REMOVE;
        },
        completer, [](gpointer data) { delete static_cast<Completer<void>*>(data); });
    return task;
}

}  // namespace bramet
