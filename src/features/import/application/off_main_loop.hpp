#pragma once

// Runs a piece of file work on a short-lived thread and hands its outcome
// to the main loop. The work must own what it touches (no references into
// objects that may die meanwhile). Main thread.

#include <memory>
#include <type_traits>

#include "core/data/database/main_loop_post.hpp"
#include "core/data/database/outcome.hpp"
#include "core/utils/worker_pool.hpp"

namespace bramet {

template <typename Work, typename Done>
void runOffMainLoop(Work work, Done done, GMainContext* context = nullptr) {
    using R = OutcomeValue<std::invoke_result_t<Work&>>;
    runDetached([work = std::move(work), done = std::move(done), context]() mutable {
        auto outcome = std::make_shared<Outcome<R>>(outcomeOf(nullptr, work));
        postToMainContext(context, [done = std::move(done), outcome]() mutable { done(std::move(*outcome)); });
    });
}

}  // namespace bramet
