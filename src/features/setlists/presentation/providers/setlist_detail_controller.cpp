/*
 * Carries out the edits of one setlist, named by its uuid, mostly by passing them to the
 * repository with that uuid filled in. Adding several versions also takes a sync hold around the
 * write, and restoring several items becomes a chain of single restores. Results come back through
 * the done callbacks.
 */
#include "features/setlists/presentation/providers/setlist_detail_controller.hpp"

#include <algorithm>
#include <memory>

#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "core/providers/sync_holds_provider.hpp"

namespace bramet {

namespace {

// Restores one item and starts the next from its callback, so the writes never overlap. The first
// failure ends the chain and goes to done, while items restored before it stay restored; an empty
// list succeeds at once. The shared pointer keeps the list alive between steps, but the repository
// is held by reference and must outlive the chain.
void restoreFrom(SetlistRepository& repository, std::shared_ptr<std::vector<SetlistItem>> items, std::size_t next,
                 SetlistRepository::Done done) {
    if (next >= items->size()) {
        done(Outcome<std::monostate>(std::monostate{}));
        return;
    }
    repository.restoreSetlistItem((*items)[next], [&repository, items, next, done](Outcome<std::monostate> o) {
        if (!o.ok()) {
            done(std::move(o));
            return;
        }
        restoreFrom(repository, items, next + 1, done);
    });
}

}  // namespace

SetlistDetailController::SetlistDetailController(ProviderScope& scope, std::string setlistUuid)
    : _scope(scope), _setlistUuid(std::move(setlistUuid)) {}

SetlistRepository& SetlistDetailController::repository() { return _scope.get(setlistRepositoryProvider); }

void SetlistDetailController::addScore(std::string versionUuid, RepositoryDone<SetlistItem> done) {
    repository().addScoreToSetlist(_setlistUuid, std::move(versionUuid), std::move(done));
}

void SetlistDetailController::addScores(std::vector<std::string> versionUuids, Done done) {
    // Taken before the write starts and shared with the callback, so the hold lasts until the
    // repository answers and not just until this method returns.
    auto hold = std::make_shared<SyncHold>(_scope.get(syncHoldsProvider).hold("aggiunta alla scaletta"));
    repository().addScoresToSetlist(_setlistUuid, std::move(versionUuids),
                                    [hold, done = std::move(done)](Outcome<std::monostate> o) {
                                        // Released on every path, before the caller hears of it.
                                        hold->release();
                                        done(std::move(o));
                                    });
}

void SetlistDetailController::addPause(RepositoryDone<SetlistItem> done) {
    // 900 seconds, the same 15 minutes that pauseMinutesOf assumes for a break without a length.
    repository().addNonSongToSetlist(_setlistUuid, 900, SetlistItemKind::pause, std::nullopt, std::move(done));
}

void SetlistDetailController::updateItem(SetlistItem item, Done done) {
    repository().updateSetlistItem(std::move(item), std::move(done));
}

void SetlistDetailController::removeItem(std::string itemUuid, Done done) {
    repository().removeSetlistItem(std::move(itemUuid), std::move(done));
}

void SetlistDetailController::restoreItem(SetlistItem item, Done done) {
    repository().restoreSetlistItem(std::move(item), std::move(done));
}

void SetlistDetailController::restoreItems(std::vector<SetlistItem> items, Done done) {
    // Restores run in ascending sortOrder, whatever order the caller collected the items in; equal
    // values keep the caller's order.
    std::stable_sort(items.begin(), items.end(),
                     [](const SetlistItem& a, const SetlistItem& b) { return a.sortOrder < b.sortOrder; });
    restoreFrom(repository(), std::make_shared<std::vector<SetlistItem>>(std::move(items)), 0, std::move(done));
}

void SetlistDetailController::reorderItems(std::vector<SetlistItem> items, Done done) {
    repository().reorderSetlistItems(_setlistUuid, std::move(items), std::move(done));
}

void SetlistDetailController::setLyricsOnly(bool lyricsOnly, Done done) {
    repository().setLyricsOnly(_setlistUuid, lyricsOnly, std::move(done));
}

const Family<std::string, SetlistDetailController> setlistDetailControllerProvider{
    "setlistDetailController", [](ProviderScope& scope, const std::string& uuid) {
        return std::make_shared<SetlistDetailController>(scope, uuid);
    }};

}  // namespace bramet
