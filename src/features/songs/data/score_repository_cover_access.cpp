/*
 * Turns the score repository's callback answers into tasks that can be awaited. Each method makes
 * a task and a callback joined by one completer, passes the callback to the repository call of the
 * same name and returns the task at once. The repository's later answer runs the callback, which
 * finishes the task.
 */
#include "features/songs/data/score_repository_cover_access.hpp"

#include <type_traits>
#include <variant>

namespace bramet {

namespace {

// A task finished by the repository's answer: its value, or its error rethrown
// to whoever awaits the task. A Task<void> takes an answer of nothing.
template <typename T, typename Answer = std::conditional_t<std::is_void_v<T>, std::monostate, T>>
std::pair<Task<T>, RepositoryDone<Answer>> answerAsTask() {
    Completer<T> completer;
    // std::function copies what it holds, so the completer is captured by value; its copies still
    // finish the one task handed out below.
    RepositoryDone<Answer> done = [completer](Outcome<Answer> outcome) mutable {
        if (!outcome.ok()) {
            completer.fail(outcome.error());
        } else if constexpr (std::is_void_v<T>) {
            completer.complete();
        } else {
            completer.complete(std::move(outcome.value()));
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
    // The repository answers this write with std::monostate, which the callback drops, so the
    // caller awaits a plain Task<void>.
    auto [task, done] = answerAsTask<void>();
    _repository.updateCoverArtPath(std::move(uuid), std::move(path), std::move(done));
    return task;
}

Task<std::vector<Score>> ScoreRepositoryCoverAccess::getScoresWithoutDuration() {
    auto [task, done] = answerAsTask<std::vector<Score>>();
    _repository.getScoresWithoutDuration(std::move(done));
    return task;
}

}  // namespace bramet
