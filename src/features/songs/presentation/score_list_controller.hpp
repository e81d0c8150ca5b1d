#pragma once

// The library on screen: one Score per live song of every collection, kept
// current from the library stream, with the "re-reading after a write" flag
// and the mass deletion of songs (each step under a sync hold). Main thread.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/providers/async_value.hpp"
#include "core/providers/observable.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/presentation/library_read_start.hpp"
#include "core/providers/sync_holds.hpp"

namespace bramet {

using LibraryList = std::shared_ptr<const std::vector<Score>>;

// True from a library write notice until the list that follows it arrives.
// Only the ScoreListController sets it.
class LibraryRefreshing {
public:
    Observable<bool>& state() { return _state; }
    bool value() const { return _state.get(); }

private:
    friend class ScoreListController;
    Observable<bool> _state{false};
};

// What the controller may do to holders it must never create: the library
// cache and the cover auto-fetch requests. Each function is a no-op while
// its holder does not exist.
struct LibraryListSideEffects {
    // Merges these versions into the library cache (they win).
    std::function<void(const std::vector<Score>&)> seedCache;
    // Drops these version uuids from the library cache.
    std::function<void(const std::vector<std::string>&)> evictFromCache;
    // Drops these version uuids from the cover auto-fetch requests.
    std::function<void(const std::vector<std::string>&)> dropCoverRequests;
};

class ScoreListController {
public:
    // With `readStart`, the library is first read when it lets go.
    ScoreListController(ScoreRepository& repository, SyncHolds& holds, LibraryRefreshing& refreshing,
                        LibraryListSideEffects effects = {}, LibraryReadStart* readStart = nullptr);
    ~ScoreListController();
    ScoreListController(const ScoreListController&) = delete;
    ScoreListController& operator=(const ScoreListController&) = delete;

    Observable<AsyncValue<LibraryList>>& state() { return _state; }
    const AsyncValue<LibraryList>& value() const { return _state.get(); }

    void deleteSongs(std::vector<std::string> songUuids, RepositoryDone<std::vector<PendingDeletion>> done);
    void undoDeletions(std::vector<PendingDeletion> deletions, RepositoryDone<std::monostate> done);
    void commitDeletions(std::vector<PendingDeletion> deletions, RepositoryDone<std::monostate> done);

    static constexpr const char* kDeleteReason = "cancellazione di massa";
    static constexpr const char* kUndoReason = "annulla cancellazione";
    static constexpr const char* kCommitReason = "cancellazione definitiva";

private:
    void onLibrary(Outcome<std::vector<Score>> outcome);

    ScoreRepository& _repository;
    SyncHolds& _holds;
    LibraryRefreshing& _refreshing;
    LibraryListSideEffects _effects;
    // Cleared on destruction: work posted after an emission checks it.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    Observable<AsyncValue<LibraryList>> _state{AsyncValue<LibraryList>::loading()};
    StreamSubscription _writes;
    StreamSubscription _library;
};

// The versions of the list whose content is loaded (in practice the PDF
// versions): what each emission puts into the library cache.
std::vector<Score> loadedVersionsOf(const std::vector<Score>& library);

}  // namespace bramet
