/*
 * Lets callers await repository calls that answer through a callback. Each method creates a task,
 * hands the repository a callback that settles it, and returns the task at once; a failed outcome
 * becomes the task's error.
 */
#include "features/scores/data/score_repository_cover_access.hpp"

namespace bramet {

namespace {

// A task finished by the repository's answer: its value, or its error rethrown
// to whoever awaits the task.
template <typename T>
std::pair<Task<T>, RepositoryDone<T>> answerAsTask() {
    // The callback holds its own copy of the completer, so it can still settle the task after this
    // function has returned.
    Completer<T> completer;
    RepositoryDone<T> done = [completer](Outcome<T> outcome) mutable {
        if (outcome.ok()) {
            completer.complete(std::move(outcome.value()));
        } else {
            completer.fail(outcome.error());
        }
    };
    return {completer.task(), std::move(done)};
}

}  // namespace

Task<std::optional<Score>> ScoreRepositoryCoverAccess::getScoreById(std::string uuid) {
    auto [task, done] = answerAsTask<std::optional<Score>>();
    _repository.getScoreById(std::move(uuid), std::move(done));
    return task;
}

Task<bool> ScoreRepositoryCoverAccess::fillEmptyDuration(std::string uuid, int durationSec) {
    auto [task, done] = answerAsTask<bool>();
    _repository.fillEmptyDuration(std::move(uuid), durationSec, std::move(done));
    return task;
}

Task<void> ScoreRepositoryCoverAccess::updateCoverArtPath(std::string uuid, std::string path) {
    // Written out because the repository answers with std::monostate while the task carries no
    // value: answerAsTask<void> would expect an Outcome<void>, and complete() takes no argument
    // here.
    Completer<void> completer;
    _repository.updateCoverArtPath(std::move(uuid), std::move(path),
                                   [completer](Outcome<std::monostate> outcome) mutable {
                                       if (outcome.ok()) {
                                           completer.complete();
                                       } else {
                                           completer.fail(outcome.error());
                                       }
                                   });
    return completer.task();
}

Task<std::vector<Score>> ScoreRepositoryCoverAccess::getScoresWithoutDuration() {
    auto [task, done] = answerAsTask<std::vector<Score>>();
    _repository.getScoresWithoutDuration(std::move(done));
    return task;
}

}  // namespace bramet
