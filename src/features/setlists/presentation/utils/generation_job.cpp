/*
 * Runs generateSets on a separate thread over its own pool and posts the outcome, a result or the
 * exception it threw, back to the main loop, where done is called.
 */
#include "features/setlists/presentation/utils/generation_job.hpp"

#include "core/providers/post_back.hpp"
#include "core/utils/worker_pool.hpp"

namespace bramet {

void generateSetsOffMainLoop(std::vector<GeneratorSong> pool, int sets, int targetSec,
                             std::function<void(Outcome<GeneratorResult>)> done) {
    runDetached([pool = std::move(pool), sets, targetSec, done = std::move(done)]() mutable {
        Outcome<GeneratorResult> outcome{std::exception_ptr()};
        try {
            outcome = Outcome<GeneratorResult>(generateSets(pool, sets, targetSec));
        } catch (...) {
            // Carried as an outcome, since an exception on this thread cannot reach the caller.
            outcome = Outcome<GeneratorResult>(std::current_exception());
        }
        // Moved, not copied: once posted, the thread holds nothing of `done`.
        postToMainLoop([done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
    });
}

}  // namespace bramet
