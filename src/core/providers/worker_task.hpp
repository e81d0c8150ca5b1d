#pragma once

// Runs a piece of blocking work (a file test, a copy, a preferences write) on
// a short-lived thread; the task finishes on the main loop with its value or
// its error. The work must own what it touches: nothing it captures may die
// while it runs. Start on the main thread; await there.

#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "core/providers/post_back.hpp"
#include "core/utils/task.hpp"

namespace bramet {

template <typename Work>
Task<std::invoke_result_t<Work&>> runOnWorkerThread(Work work) {
    using R = std::invoke_result_t<Work&>;
    Completer<R> done;
    std::thread([done, work = std::move(work)]() mutable {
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
        postToMainLoop([done, value, failure]() mutable {
            if (failure) {
                done.fail(failure);
            } else if constexpr (std::is_void_v<R>) {
                done.complete();
            } else {
                done.complete(std::move(**value));
            }
        });
    }).detach();
    return done.task();
}

}  // namespace bramet
