#pragma once

// Runs a piece of blocking work (a file test, a copy, a preferences write) on
// the app's worker pool; the task finishes on the main loop with its value or
// its error. The work must own what it touches: nothing it captures may die
// while it runs. Start on the main thread; await there.

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/data/database/main_loop_post.hpp"
#include "core/utils/task.hpp"
#include "core/utils/worker_pool.hpp"

namespace bramet {

// Runs `work` through `post` (a serial worker's queue, the worker pool) and
// finishes the task on the main loop with its value or its error.
template <typename Work, typename Post>
Task<std::invoke_result_t<Work&>> runThrough(Post&& post, Work work) {
    using R = std::invoke_result_t<Work&>;
    Completer<R> done;
    post([done, work = std::move(work)]() mutable {
        auto value = std::make_shared<std::optional<detail::TaskValue<R>>>();
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<R>) {
                work();
                value->emplace();
            } else {
                value->emplace(work());
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // The completer moves on, so once the value is handed over the
        // awaiting coroutine can be the task's only holder and take it.
        postToMainContext(nullptr, [done = std::move(done), value, failure]() mutable {
            if (failure) {
                done.fail(failure);
            } else if constexpr (std::is_void_v<R>) {
                done.complete();
            } else {
                done.completeAndRelease(std::move(**value));
            }
        });
    });
    return done.task();
}

template <typename Work>
Task<std::invoke_result_t<Work&>> runOnWorkerThread(Work work) {
    return runThrough([](auto job) { runDetached(std::move(job)); }, std::move(work));
}

}  // namespace bramet
