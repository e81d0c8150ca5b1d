#pragma once

// The blob traffic of a sync run: song contents (chord-sheet texts, PDF
// scores, covers) travel as files of the "blobs" folder named by the SHA-256
// of their bytes. This lists the folder (at most once a run, the names kept
// between runs for ten minutes), fetches the blobs the library waits for
// (each verified against its key before the store keeps it), finds the
// blobs the storage lacks, and uploads them.
//
// Transfers run on six workers over one queue, downloads as uploads, so at
// most six blobs are held in memory; each is read or verified and stored on
// the worker pool when its worker takes it and dropped when it is done. Only
// retryable storage failures are tried again, after 2, 4, 8 and 16 seconds
// on the injected timer. A non-retryable upload failure (or the fifth) sets
// the abort mark: the other workers finish the blob in hand and take no
// more. Downloads never stop the others: a key whose copies all fail stays
// awaited.
//
// Kept for the life of the sync service; main thread only. The storage and
// blob store are shared with the worker jobs.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/utils/task.hpp"
#include "features/sync/domain/pending_wait.hpp"
#include "features/sync/domain/sync_report.hpp"
#include "features/sync/domain/sync_state.hpp"
#include "features/sync/domain/sync_storage.hpp"
#include "features/sync/domain/visible_rows.hpp"

namespace bramet {

class AppDatabase;
class BlobStore;
class DatabaseSession;
class SyncShadowStore;
class TimerSource;

// What one run keeps of its blob traffic; the run folds it into its report.
struct SyncBlobRun {
    // The run's progress (may be empty) and its stop question (may be empty:
    // never stop).
    std::function<void(SyncProgress)> progress;
    std::function<bool()> isCancelled;

    // The listing of the blobs folder made in this run, and whether it failed.
    std::optional<std::vector<RemoteFile>> listing;
    bool listingFailed = false;
    // Keys the local store did not have when they were to be uploaded.
    std::set<std::string> missingLocally;
    std::int64_t downloadedBlobs = 0;
    std::int64_t uploadedBlobs = 0;
    // Report lines, in the order they happened.
    std::vector<std::string> failures;
    bool uploadFailed = false;
    // The upload stopped because the run was asked to stop.
    bool cancelled = false;
};

class SyncBlobTransfer {
public:
    static constexpr const char* kFolder = "blobs";
    static constexpr std::size_t kWorkers = 6;
    static constexpr std::array<std::chrono::seconds, 4> kRetryDelays{
        std::chrono::seconds(2), std::chrono::seconds(4), std::chrono::seconds(8), std::chrono::seconds(16)};
    static constexpr std::int64_t kCacheLifeMs = 10 * 60 * 1000;

    // The rows of the sync closure of `seeds` (the library's and the
    // shadow's), on the database worker inside the caller's session.
    using ClosureOf = std::function<RowIdSet(DatabaseSession&, const RowIdSet& seeds, const SyncShadowStore&)>;

    // Runs a blob job (a read, a digest and write) away from the main loop;
    // its answer comes back through the main loop.
    using JobPost = std::function<void(std::function<void()>)>;

    // `post`: the worker pool when empty.
    SyncBlobTransfer(std::shared_ptr<SyncStorage> storage, std::shared_ptr<BlobStore> blobs, TimerSource& timers,
                     std::function<std::int64_t()> wallClockMs, JobPost post = {});

    // The names of the blobs folder as last listed (uploads add to them), or
    // none: never listed, dropped, or ten minutes old or older (then dropped).
    std::optional<std::set<std::string>> remoteCache();
    // Whether remoteCache() would give names, without copying them.
    bool hasRemoteCache();
    // The same names shared, not copied (some 20,000 after a first sync);
    // none when remoteCache() would give none. An upload made while they are
    // held adds its key to a copy.
    std::shared_ptr<const std::set<std::string>> remoteNames();
    void dropCache();

    // This run's listing: listed once, the cache refilled; none when the
    // listing failed ("list blobs: " line, once).
    Task<std::optional<std::vector<RemoteFile>>> listBlobs(SyncBlobRun& run);
    // Fetches the wanted keys (in the given order) into the blob store; gives
    // the keys fetched. Progress (downloading, k, n) after each key.
    Task<std::set<std::string>> fetchBlobs(std::vector<std::string> wanted, SyncBlobRun& run);
    // The same with the queue already made (wantedKeysOf on a worker): the
    // main loop only hands it over.
    Task<std::set<std::string>> fetchQueued(std::deque<std::string> queue, SyncBlobRun& run);
    // The keys the waits want, each once, in the order of the waits: the
    // queue of fetchQueued. Some 20,000 after a first sync, so a caller on
    // the main loop runs it as a job.
    static std::deque<std::string> wantedKeysOf(const std::vector<PendingWait>& pending);
    // One file's bytes, retried per the schedule while the failure is retryable.
    Task<std::string> downloadWithRetry(RemoteFile file);
    // Uploads the keys with six workers. Progress (uploading, 0, n) first,
    // then (uploading, done, n) after each key.
    Task<void> upload(std::vector<std::string> missing, SyncBlobRun& run);

    // The keys to upload: of the alive keys missing from the remote names,
    // those named by a visible row of the closure of the alive shadow rows
    // that name one of them, in the order of hashesOf.
    static Task<std::vector<std::string>> missingBlobsOf(AppDatabase& database, const SyncShadowStore& shadow,
                                                         ClosureOf closure, std::set<std::string> aliveKeys,
                                                         std::set<std::string> remoteNames);
    // The same through the sync closure of the library and the shadow.
    static Task<std::vector<std::string>> missingBlobsOf(AppDatabase& database, const SyncShadowStore& shadow,
                                                         std::set<std::string> aliveKeys,
                                                         std::set<std::string> remoteNames);
    static ClosureOf syncClosure();
    static std::vector<std::string> missingBlobsIn(DatabaseSession& session, const SyncShadowStore& shadow,
                                                   const ClosureOf& closure, const std::set<std::string>& aliveKeys,
                                                   const std::set<std::string>& remoteNames);
    // Every blob key the visible rows of the state name, file keys then text
    // keys, each once.
    static std::vector<std::string> hashesOf(const SyncState& state);

    // Lets go of a large value (thousands of keys) in a job of `post`, so
    // its frees do not hold the main loop.
    template <typename T>
    static void releaseThrough(const JobPost& post, T value) {
        // The job is the only holder: whichever thread drops the last
        // reference frees the value.
        auto held = std::make_shared<T>(std::move(value));
        post([held = std::move(held)]() mutable { held.reset(); });
    }

private:
    struct Cache {
        std::shared_ptr<std::set<std::string>> names;
        std::int64_t filledAt = 0;
    };

    Task<void> delay(std::chrono::milliseconds wait);
    // Lists into run.listing once per run and refills the cache; false when
    // the listing failed.
    Task<bool> fillListing(SyncBlobRun& run);

    std::shared_ptr<SyncStorage> _storage;
    std::shared_ptr<BlobStore> _blobs;
    TimerSource& _timers;
    std::function<std::int64_t()> _wallClockMs;
    JobPost _post;
    std::optional<Cache> _cache;
};

}  // namespace bramet
