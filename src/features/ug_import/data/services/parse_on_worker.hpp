#pragma once

// Runs a site page's parse on a short-lived thread of its own and finishes
// on the main loop with the parse's plain result, or with its error
// unchanged. The work must own what it reads (it gets the page text by
// value). Start and await on the main loop.

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/data/database/main_loop_post.hpp"
#include "core/utils/task.hpp"
#include "core/utils/worker_pool.hpp"

namespace bramet {

template <typename Work>
Task<std::invoke_result_t<Work&>> parseOnWorker(Work work) {
    using R = std::invoke_result_t<Work&>;
    static_assert(!std::is_void_v<R>, "a parse gives a value");
    Completer<R> done;
    runDetached([done, work = std::move(work)]() mutable {
        std::optional<R> value;
        std::exception_ptr failure;
        try {
            value.emplace(work());
        } catch (...) {
            failure = std::current_exception();
        }
        postToMainContext(nullptr, [done, value = std::move(value), failure]() mutable {
            if (failure) {
                done.fail(failure);
            } else {
                done.complete(std::move(*value));
            }
        });
    });
    return done.task();
}

}  // namespace bramet
