/*
 * Moves blobs between the local store and the storage folder, and works out which ones the storage
 * lacks. A fetch makes or reuses the run's listing, which also refills the cache of remote names,
 * then workers download, check and store the queued keys before one flush. The keys to upload
 * start from the alive keys absent from the remote names and pass through the closure of the
 * shadow rows naming them; each one uploaded joins the cache. The workers share queue, run and
 * cache without locks because they are main-loop coroutines that switch only at a co_await, while
 * heavy jobs go through _post.
 */
#include "features/sync/data/sync_blob_transfer.hpp"

#include <algorithm>
#include <deque>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/data/database/app_database.hpp"
#include "core/providers/timer_source.hpp"
#include "core/providers/worker_task.hpp"
#include "core/utils/worker_pool.hpp"
#include "features/songs/domain/utils/library/score_content_hash.hpp"
#include "features/sync/data/blob_store.hpp"
#include "features/sync/data/sync_closure.hpp"
#include "features/sync/data/sync_database_task.hpp"
#include "features/sync/data/sync_shadow_store.hpp"
#include "features/sync/domain/blob_hashes.hpp"
#include "features/sync/domain/plain_view.hpp"
#include "features/sync/domain/sync_schema.hpp"

namespace bramet {

namespace {

void blobTransferReport(const SyncBlobRun& run, SyncProgressPhase phase, std::int64_t done, std::int64_t total) {
    if (run.progress) run.progress(SyncProgress{phase, done, total});
}

bool blobTransferCancelled(const SyncBlobRun& run) { return run.isCancelled && run.isCancelled(); }

// What the shared queue of one transfer holds, with the workers' common marks.
struct BlobQueue {
    std::deque<std::string> keys;
    std::int64_t total = 0;
    // Counts keys finished with, whatever the outcome, so a key that could not be fetched or sent
    // still moves the progress on.
    std::int64_t done = 0;
    // Set by an upload that gave up; the download workers never look at it.
    bool abort = false;
};

// Waits for every worker, also after one failed (a local store that cannot
// write): the workers point into the caller's frame. Then the first error.
Task<void> joinBlobWorkers(std::vector<Task<void>> workers) {
    std::exception_ptr first;
    for (auto& w : workers) {
        try {
            co_await w;
        } catch (...) {
            // Later errors are dropped, but their tasks are still awaited, so no worker is left
            // running when the caller's frame goes away.
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace

// An empty post is replaced by the worker pool here, so the other methods can call _post without
// testing it. The timer source is kept by reference and must outlive this object.
SyncBlobTransfer::SyncBlobTransfer(std::shared_ptr<SyncStorage> storage, std::shared_ptr<BlobStore> blobs,
                                   TimerSource& timers, std::function<std::int64_t()> wallClockMs, JobPost post)
    : _storage(std::move(storage)),
      _blobs(std::move(blobs)),
      _timers(timers),
      _wallClockMs(std::move(wallClockMs)),
      _post(post ? std::move(post) : JobPost([](std::function<void()> job) { runDetached(std::move(job)); })) {}

std::optional<std::set<std::string>> SyncBlobTransfer::remoteCache() {
    if (!hasRemoteCache()) return std::nullopt;
    return *_cache->names;
}

bool SyncBlobTransfer::hasRemoteCache() {
    // The age is checked on each question, so no timer is needed: names filled at 0 ms still count
    // at 599,999 ms and are dropped at 600,000 ms.
    if (_cache && _wallClockMs() - _cache->filledAt >= kCacheLifeMs) dropCache();
    return _cache.has_value();
}

// The caller shares the set itself. It stays valid for as long as the caller holds it, even after
// the cache is dropped or refilled.
std::shared_ptr<const std::set<std::string>> SyncBlobTransfer::remoteNames() {
    if (!hasRemoteCache()) return nullptr;
    return _cache->names;
}

// Gives up only the cache's own share of the names: a caller still holding them from remoteNames
// keeps the set alive, and the job then frees nothing but that share.
void SyncBlobTransfer::dropCache() {
    if (!_cache) return;
    // Twenty thousand names freed are a few milliseconds: not on the loop.
    releaseThrough(_post, std::move(_cache->names));
    // The entry must go once its names are moved out: hasRemoteCache tests only that an entry
    // exists, and remoteCache would then dereference a null pointer.
    _cache.reset();
}

Task<void> SyncBlobTransfer::delay(std::chrono::milliseconds wait) {
    Completer<void> fired;
    // The callback holds its own copy of the completer instead of pointing into this frame, and
    // the timer handle stays in the frame until the wait is over.
    auto timer = _timers.startOneShot(wait, [fired]() mutable { fired.complete(); });
    auto waiting = fired.task();
    co_await waiting;
}

Task<bool> SyncBlobTransfer::fillListing(SyncBlobRun& run) {
    if (run.listing) co_return true;
    // A failed listing is remembered for the run, so later calls neither ask the storage again nor
    // add a second report line.
    if (run.listingFailed) co_return false;
    std::vector<RemoteFile> files;
    try {
        auto listing = _storage->list(kFolder);
        files = co_await std::move(listing);
    } catch (const SyncStorageException& failure) {
        // Other exceptions pass through to the caller. The cache of an earlier listing is left as
        // it was.
        run.failures.push_back("list blobs: " + failure.message());
        run.listingFailed = true;
        co_return false;
    }
    // Twenty thousand names are several milliseconds of allocation: the set
    // is built on a worker while this coroutine, which owns `files`, waits.
    auto naming = runThrough(_post, [listed = &files] {
        std::set<std::string> names;
        // The set merges files that share a name; the listing keeps them all, and fetchQueued
        // tries them one after the other.
        for (const auto& f : *listed) names.insert(f.name);
        return names;
    });
    Cache cache;
    cache.names = std::make_shared<std::set<std::string>>(co_await std::move(naming));
    cache.filledAt = _wallClockMs();
    // The old names go only now that the new set is complete, so callers could still use them
    // during the listing and the build.
    dropCache();
    _cache = std::move(cache);
    // The move has to wait until here, because the naming job reads files through a pointer.
    run.listing = std::move(files);
    co_return true;
}

Task<std::optional<std::vector<RemoteFile>>> SyncBlobTransfer::listBlobs(SyncBlobRun& run) {
    auto filling = fillListing(run);
    if (!co_await filling) co_return std::nullopt;
    // Gives a copy, so what the caller does with it cannot disturb the pointers fetchQueued takes
    // into the run's own listing.
    co_return run.listing;
}

Task<std::string> SyncBlobTransfer::downloadWithRetry(RemoteFile file) {
    for (std::size_t retries = 0;; ++retries) {
        std::optional<std::chrono::seconds> wait;
        try {
            auto downloading = _storage->download(file);
            co_return co_await std::move(downloading);
        } catch (const SyncStorageException& failure) {
            // Four waits make five attempts: retries 0 to 3 pick 2, 4, 8 and 16 seconds, and a
            // failure at retries 4 is thrown to the caller, as is a non-retryable one at once.
            if (!failure.retryable() || retries >= kRetryDelays.size()) throw;
            wait = kRetryDelays[retries];
        }
        // The wait happens after the handler because C++ does not allow co_await inside a catch
        // block; the handler only chooses its length.
        auto waiting = delay(*wait);
        co_await waiting;
    }
}

std::deque<std::string> SyncBlobTransfer::wantedKeysOf(const std::vector<PendingWait>& pending) {
    std::deque<std::string> keys;
    // Holds views instead of copies, so it relies on wanted() returning a reference to text that
    // lives in pending. Waits for a, b, a give the queue a, b.
    std::unordered_set<std::string_view> distinct;
    distinct.reserve(pending.size());
    for (const auto& wait : pending) {
        if (distinct.insert(wait.wanted()).second) keys.push_back(wait.wanted());
    }
    return keys;
}

// Moves the strings into the queue without removing duplicates. The returned task refers to run,
// which must live until the task ends.
Task<std::set<std::string>> SyncBlobTransfer::fetchBlobs(std::vector<std::string> wanted, SyncBlobRun& run) {
    return fetchQueued(std::deque<std::string>(std::make_move_iterator(wanted.begin()),
                                               std::make_move_iterator(wanted.end())),
                       run);
}

Task<std::set<std::string>> SyncBlobTransfer::fetchQueued(std::deque<std::string> wanted, SyncBlobRun& run) {
    auto listing = fillListing(run);
    const bool listed = co_await listing;
    // Checked after the listing, so a run with nothing to fetch still gets its listing and a fresh
    // cache.
    if (wanted.empty()) co_return std::set<std::string>{};
    const auto total = static_cast<std::int64_t>(wanted.size());
    blobTransferReport(run, SyncProgressPhase::downloading, 0, total);

    // The files of each name, pointing into the run's listing, which stays
    // as it is while the workers run (no copy of the listing).
    using BlobCandidates = std::unordered_map<std::string_view, std::vector<const RemoteFile*>>;
    const auto candidates = std::make_shared<BlobCandidates>();
    if (listed) {
        // Built on a worker like the name set; the listing stays put meanwhile.
        auto indexing = runThrough(_post, [files = &*run.listing] {
            BlobCandidates index;
            index.reserve(files->size());
            // Both the views and the pointers refer to elements of run.listing; replacing or
            // resizing it before the workers end would leave them dangling.
            for (const auto& f : *files) index[f.name].push_back(&f);
            return index;
        });
        *candidates = co_await std::move(indexing);
    }
    auto queue = std::make_shared<BlobQueue>();
    queue->keys = std::move(wanted);
    queue->total = total;
    // The keys fetched, moved in as they come; the set of them is made on a
    // worker at the end. Twenty thousand small blocks allocated on the main
    // thread go back to its allocator wherever they are freed, which then
    // sorts them all out at its next large allocation: a frame's worth.
    std::vector<std::string> fetchedKeys;
    fetchedKeys.reserve(queue->keys.size());
    // The lambda captures nothing and takes everything as parameters, which are copied into each
    // coroutine's frame, so a suspended worker does not depend on the lambda object. The pointers
    // stay good because this function joins all workers before it goes on.
    auto worker = [](SyncBlobTransfer* self, std::shared_ptr<BlobQueue> queue, const BlobCandidates* candidates,
                     SyncBlobRun* run, std::vector<std::string>* fetched) -> Task<void> {
        while (!queue->keys.empty()) {
            // There is no co_await between the empty test and the pop, so two workers cannot take
            // the same key.
            std::string key = std::move(queue->keys.front());
            queue->keys.pop_front();
            auto found = candidates->find(key);
            // A key without a file in the listing, or any key after a failed listing, is counted
            // as done without a report line of its own.
            if (found != candidates->end()) {
                for (const RemoteFile* candidate : found->second) {
                    std::string bytes;
                    try {
                        auto downloading = self->downloadWithRetry(*candidate);
                        bytes = co_await std::move(downloading);
                    } catch (const SyncStorageException& failure) {
                        run->failures.push_back("[file] download blob " + key + ": " + failure.message());
                        // Goes on to the next file of the same name; the key is given up only when
                        // none is left.
                        continue;
                    }
                    // Hashing and the write of a large score stay off the main loop.
                    auto keeping = runThrough(self->_post, [blobs = self->_blobs, key, bytes = std::move(bytes)] {
                        // The check comes before the write, so bytes that do not match their key
                        // never reach the store under it. The job returns false and the worker
                        // reports it.
                        if (ScoreContentHash::ofBytes(bytes) != key) return false;
                        blobs->saveDownloaded(key, bytes);
                        return true;
                    });
                    const bool kept = co_await keeping;
                    if (!kept) {
                        run->failures.push_back("[file] blob " + key + ": i byte non corrispondono");
                        continue;
                    }
                    ++run->downloadedBlobs;
                    // The key can be moved away because the loop over its files ends here and
                    // nothing reads it afterwards.
                    fetched->push_back(std::move(key));
                    break;
                }
            }
            ++queue->done;
            blobTransferReport(*run, SyncProgressPhase::downloading, queue->done, queue->total);
        }
    };
    std::vector<Task<void>> workers;
    for (std::size_t i = 0; i < kWorkers; ++i) {
        workers.push_back(worker(this, queue, candidates.get(), &run, &fetchedKeys));
    }
    auto joining = joinBlobWorkers(std::move(workers));
    co_await joining;
    // The index of twenty thousand names is some ten milliseconds of frees.
    releaseThrough(_post, std::move(*candidates));
    // One folder sync for the whole batch, before the caller records the
    // fetched keys as present; the set of them is made in the same job.
    auto flushing = runThrough(_post, [blobs = _blobs, keys = std::move(fetchedKeys)]() mutable {
        // With nothing fetched there is nothing to flush, and the result is an empty set.
        if (!keys.empty()) blobs->flushDownloaded();
        return std::set<std::string>(std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end()));
    });
    co_return co_await std::move(flushing);
}

Task<void> SyncBlobTransfer::upload(std::vector<std::string> missing, SyncBlobRun& run) {
    auto queue = std::make_shared<BlobQueue>();
    queue->keys.assign(missing.begin(), missing.end());
    queue->total = static_cast<std::int64_t>(missing.size());
    if (queue->total > 0) blobTransferReport(run, SyncProgressPhase::uploading, 0, queue->total);
    // Asked before the workers exist, so a run already stopped is marked cancelled even when there
    // was nothing to upload.
    if (blobTransferCancelled(run)) {
        run.cancelled = true;
        co_return;
    }
    auto worker = [](SyncBlobTransfer* self, std::shared_ptr<BlobQueue> queue, SyncBlobRun* run) -> Task<void> {
        while (!queue->abort) {
            // The stop question is put between keys only: a blob in hand finishes its attempts and
            // waits first.
            if (blobTransferCancelled(*run)) {
                run->cancelled = true;
                co_return;
            }
            if (queue->keys.empty()) co_return;
            const std::string key = std::move(queue->keys.front());
            queue->keys.pop_front();
            auto reading = runThrough(self->_post, [blobs = self->_blobs, key] { return blobs->bytesOfHash(key); });
            std::optional<std::string> bytes = co_await reading;
            if (!bytes) {
                // A key the store cannot supply is noted and skipped. It is not an upload failure,
                // so the other keys go on and the cache is kept.
                run->missingLocally.insert(key);
            } else {
                for (std::size_t attempt = 1;; ++attempt) {
                    std::optional<std::chrono::seconds> wait;
                    try {
                        // A copy per attempt: the storage takes the bytes it sends.
                        auto creating = self->_storage->create(kFolder, key, *bytes);
                        co_await creating;
                        ++run->uploadedBlobs;
                        // Tested after each upload, since the cache may have been dropped while
                        // this worker was waiting.
                        if (self->_cache) {
                            // Names someone still reads stay as they were.
                            auto& names = self->_cache->names;
                            // Copy on write: a count above 1 means a caller of remoteNames shares
                            // the set, so the key goes into a new one and the caller's view does
                            // not change under it.
                            if (names.use_count() > 1) names = std::make_shared<std::set<std::string>>(*names);
                            names->insert(key);
                        }
                        break;
                    } catch (const SyncStorageException& failure) {
                        // Attempts count from 1, so attempt 1 waits kRetryDelays[0], 2 seconds,
                        // and attempt 4 waits 16; a failure on attempt 5 falls to the branch
                        // below.
                        if (failure.retryable() && attempt <= kRetryDelays.size()) {
                            wait = kRetryDelays[attempt - 1];
                        } else {
                            run->failures.push_back("create blob " + key + ": " + failure.message());
                            run->uploadFailed = true;
                            queue->abort = true;
                            break;
                        }
                    }
                    // Reached only from the retry branch, where wait was set; success and final
                    // failure both break out of the loop first.
                    auto waiting = self->delay(*wait);
                    co_await waiting;
                }
            }
            // Frees the blob before the next key is taken, which keeps each worker to one blob in
            // memory.
            bytes.reset();
            ++queue->done;
            blobTransferReport(*run, SyncProgressPhase::uploading, queue->done, queue->total);
        }
    };
    std::vector<Task<void>> workers;
    for (std::size_t i = 0; i < kWorkers; ++i) workers.push_back(worker(this, queue, &run));
    auto joining = joinBlobWorkers(std::move(workers));
    co_await joining;
    // What the cache says of the storage is no longer sure.
    if (run.uploadFailed) dropCache();
}

std::vector<std::string> SyncBlobTransfer::hashesOf(const SyncState& state) {
    const SnapshotBlobHashes named = blobHashesOf(plainView(state, brametSyncSchema()));
    std::vector<std::string> keys(named.files.begin(), named.files.end());
    // A key that is both a file and a text is listed once, among the files: files a, b and texts
    // b, c give a, b, c.
    for (const auto& text : named.texts) {
        if (!named.files.count(text)) keys.push_back(text);
    }
    return keys;
}

std::vector<std::string> SyncBlobTransfer::missingBlobsIn(DatabaseSession& session, const SyncShadowStore& shadow,
                                                         const ClosureOf& closure,
                                                         const std::set<std::string>& aliveKeys,
                                                         const std::set<std::string>& remoteNames) {
    std::set<std::string> candidates;
    // Both inputs must be sorted the same way, which std::set ensures. Alive a, b, c against
    // remote b leaves a, c.
    std::set_difference(aliveKeys.begin(), aliveKeys.end(), remoteNames.begin(), remoteNames.end(),
                        std::inserter(candidates, candidates.end()));
    // With nothing missing, the shadow and the closure are not queried at all.
    if (candidates.empty()) return {};
    const std::set<RowId> naming = shadow.aliveRowsNaming(session, candidates);
    const RowIdSet seeds(naming.begin(), naming.end());
    const RowIdSet rows = closure(session, seeds, shadow);
    std::vector<RowId> ids(rows.begin(), rows.end());
    // Gives loadRows the ids in a fixed order, whatever order RowIdSet iterates in.
    std::sort(ids.begin(), ids.end());
    const SyncState state(shadow.loadRows(session, ids));
    std::vector<std::string> missing;
    for (auto& key : hashesOf(state)) {
        // Filters by the remote names, not by the candidates: the closure can bring in rows that
        // name further keys, and those are uploaded too if the storage lacks them.
        if (!remoteNames.count(key)) missing.push_back(std::move(key));
    }
    return missing;
}

Task<std::vector<std::string>> SyncBlobTransfer::missingBlobsOf(AppDatabase& database, const SyncShadowStore& shadow,
                                                                ClosureOf closure, std::set<std::string> aliveKeys,
                                                                std::set<std::string> remoteNames) {
    // The closure and both sets move into the job, which therefore owns them; shadow goes by
    // reference and must outlive the returned task.
    return syncDatabaseTask(database, [&shadow, closure = std::move(closure), aliveKeys = std::move(aliveKeys),
                                       remoteNames = std::move(remoteNames)](DatabaseSession& session) {
        return missingBlobsIn(session, shadow, closure, aliveKeys, remoteNames);
    });
}

SyncBlobTransfer::ClosureOf SyncBlobTransfer::syncClosure() {
    return [](DatabaseSession& session, const RowIdSet& seeds, const SyncShadowStore& shadow) {
        return computeClosure(session, seeds, shadow);
    };
}

Task<std::vector<std::string>> SyncBlobTransfer::missingBlobsOf(AppDatabase& database, const SyncShadowStore& shadow,
                                                                std::set<std::string> aliveKeys,
                                                                std::set<std::string> remoteNames) {
    return missingBlobsOf(database, shadow, syncClosure(), std::move(aliveKeys), std::move(remoteNames));
}

}  // namespace bramet
