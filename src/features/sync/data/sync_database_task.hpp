#pragma once

// Runs a piece of the sync bookkeeping on the database worker and finishes a
// task with its value or its error on the main loop. The stores give both
// forms of each operation: the session form that the engine composes inside
// its own transactions on the worker, and this task form for callers on the
// main loop. A task whose database is gone before the answer never finishes
// (the answer is dropped with the database). Start on the main thread.

#include <exception>
#include <type_traits>
#include <utility>

#include "core/data/database/app_database.hpp"
#include "core/utils/task.hpp"

namespace bramet {

template <typename F>
Task<std::invoke_result_t<F&, DatabaseSession&>> syncDatabaseTask(AppDatabase& database, F&& work) {
    using R = std::invoke_result_t<F&, DatabaseSession&>;
    Completer<R> done;
    database.runThen(std::forward<F>(work), [done](auto outcome) mutable {
        if (!outcome.ok()) {
            done.fail(outcome.error());
        } else if constexpr (std::is_void_v<R>) {
            done.complete();
        } else {
            // Let go of before anyone resumes, so `co_await std::move(task)`
            // takes a large answer (a library's text) instead of copying it.
            done.completeAndRelease(std::move(outcome.value()));
        }
    });
    return done.task();
}

}  // namespace bramet
