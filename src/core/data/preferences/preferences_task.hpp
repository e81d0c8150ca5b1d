#pragma once

// Runs a read or write of the preferences store on a short-lived thread
// (the store may touch its file) and finishes the task on the GTK main loop
// with the value or the error. The work must own what it touches. Start and
// await on the main thread.

#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "core/data/database/main_loop_post.hpp"
#include "core/utils/task.hpp"

namespace bramet {

template <typename Work>
Task<std::invoke_result_t<Work&>> runPreferencesWork(Work work) {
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
        postToMainContext(nullptr, [done, value, failure]() mutable {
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
