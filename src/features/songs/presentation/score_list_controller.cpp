#include "features/songs/presentation/score_list_controller.hpp"

#include "core/data/database/main_loop_post.hpp"
#include "core/utils/freed_memory.hpp"

namespace bramet {

std::vector<Score> loadedVersionsOf(const std::vector<Score>& library) {
    std::vector<Score> out;
    for (const Score& score : library) {
        if (!std::holds_alternative<UnloadedContent>(score.content())) out.push_back(score);
    }
    return out;
}

ScoreListController::ScoreListController(ScoreRepository& repository, SyncHolds& holds,
                                         LibraryRefreshing& refreshing, LibraryListSideEffects effects,
                                         LibraryReadStart* readStart)
    : _repository(repository), _holds(holds), _refreshing(refreshing), _effects(std::move(effects)) {
    _writes = _repository.watchLibraryWrites([this](Outcome<TableSet> notice) {
        if (notice.ok()) _refreshing._state.set(true);
    });
    auto start = [this, alive = std::weak_ptr<bool>(_alive)] {
        auto held = alive.lock();
        if (!held || !*held) return;
        _library =
            _repository.watchScores([this](Outcome<std::vector<Score>> outcome) { onLibrary(std::move(outcome)); });
    };
    if (readStart) {
        readStart->whenReleased(std::move(start));
    } else {
        start();
    }
}

ScoreListController::~ScoreListController() { *_alive = false; }

void ScoreListController::onLibrary(Outcome<std::vector<Score>> outcome) {
    if (!outcome.ok()) {
        _state.set(AsyncValue<LibraryList>::failure(outcome.error(), _state.get().value()));
        return;
    }
    auto list = std::make_shared<const std::vector<Score>>(std::move(outcome.value()));
    // Both run after the list is delivered, in this order, so no holder
    // changes while this one is handing out its value.
    postToMainContext(nullptr, [alive = _alive, seed = _effects.seedCache, list] {
        if (!*alive || !seed) return;
        const auto loaded = loadedVersionsOf(*list);
        if (!loaded.empty()) seed(loaded);
    });
    postToMainContext(nullptr, [alive = _alive, refreshing = &_refreshing] {
        if (*alive) refreshing->_state.set(false);
    });
    _state.set(AsyncValue<LibraryList>::data(std::move(list)));
    // The read's transient rows and the list this one replaced are freed by
    // now or soon after (by the holders that follow this list): their pages
    // go back, or a large library would keep them resident.
    releaseFreedMemorySoon();
}

namespace {

std::vector<std::string> versionUuidsOf(const std::vector<PendingDeletion>& deletions) {
    std::vector<std::string> out;
    for (const auto& deletion : deletions) {
        out.insert(out.end(), deletion.scoreUuids.begin(), deletion.scoreUuids.end());
    }
    return out;
}

}  // namespace

void ScoreListController::deleteSongs(std::vector<std::string> songUuids,
                                      RepositoryDone<std::vector<PendingDeletion>> done) {
    auto hold = std::make_shared<SyncHold>(_holds.hold(kDeleteReason));
    _repository.deleteSongs(std::move(songUuids), [hold, evict = _effects.evictFromCache,
                                                   done = std::move(done)](Outcome<std::vector<PendingDeletion>> o) {
        if (o.ok() && evict) {
            try {
                evict(versionUuidsOf(o.value()));
            } catch (...) {
                hold->release();
                done(Outcome<std::vector<PendingDeletion>>(std::current_exception()));
                return;
            }
        }
        hold->release();
        done(std::move(o));
    });
}

void ScoreListController::undoDeletions(std::vector<PendingDeletion> deletions, RepositoryDone<std::monostate> done) {
    auto hold = std::make_shared<SyncHold>(_holds.hold(kUndoReason));
    // The cache is refilled by the library stream's next emission.
    _repository.undoDeletions(std::move(deletions), [hold, done = std::move(done)](Outcome<std::monostate> o) {
        hold->release();
        done(std::move(o));
    });
}

void ScoreListController::commitDeletions(std::vector<PendingDeletion> deletions,
                                          RepositoryDone<std::monostate> done) {
    auto hold = std::make_shared<SyncHold>(_holds.hold(kCommitReason));
    auto uuids = versionUuidsOf(deletions);
    // The commit can finish after the screen's scope is gone (a selection
    // closed while the window shuts): the rows are deleted all the same, but
    // the cover requests died with the scope.
    _repository.commitDeletions(std::move(deletions), [hold, uuids = std::move(uuids), drop = _effects.dropCoverRequests,
                                                       alive = _alive, done = std::move(done)](Outcome<std::monostate> o) {
        hold->release();
        if (o.ok() && drop && *alive) drop(uuids);
        done(std::move(o));
    });
}

}  // namespace bramet
