#pragma once

// Waiting on the GLib main loop from coroutines, and driving the loop until a
// task finishes (start-up code and tests).

#include "core/utils/task.hpp"

#include <glib.h>

#include <chrono>

namespace bramet {

// Finishes after `wait` on the default main context (a GLib timer).
Task<void> mainLoopDelay(std::chrono::milliseconds wait);

// Iterates the default main context until `task` has finished.
template <typename T>
void runUntilDone(const Task<T>& task) {
    while (!task.done()) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace bramet
