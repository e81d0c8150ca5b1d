// Blob traffic on an in-memory storage whose calls take virtual time: the
// listing made once a run and cached ten minutes, fetches verified by hash
// (a corrupt first copy skipped, retries on the 2-4-8-16 s schedule), six
// upload workers that stop on a hard failure or a cancel after the blob in
// hand, keys the local store lacks skipped, and the keys to upload found
// through the visible rows of the shadow only.

#include "features/sync/data/sync_blob_transfer.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <random>
#include <unordered_map>

#include "core/data/database_test_support.hpp"
#include "core/data/network/main_loop_wait.hpp"
#include "features/songs/domain/utils/library/score_content_hash.hpp"
#include "features/sync/data/blob_store.hpp"
#include "features/sync/data/sync_shadow_store.hpp"
#include "features/sync/domain/hlc.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_state_editor.hpp"
#include "support/fake_sync_storage.hpp"
#include "support/memory_blob_store.hpp"
#include "support/fake_timer_source.hpp"

namespace bramet {
namespace {

using test::FakeSyncStorage;
using test::FakeTimerSource;
using test::MemoryBlobStore;
using Op = FakeSyncStorage::Op;
using namespace std::chrono_literals;

// Drives the main loop (worker-pool answers) and the virtual clock until the task ends.
template <typename T>
void blobRunUntil(const Task<T>& task, FakeTimerSource& timers) {
    for (int i = 0; i < 100000 && !task.done(); ++i) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (task.done()) break;
        timers.advance(10ms);
    }
    ASSERT_TRUE(task.done());
}

// Blob jobs run at once on the main thread, their answers through the main
// loop: the order of steps no longer depends on threads.
const SyncBlobTransfer::JobPost inlineJobs = [](std::function<void()> job) { job(); };

struct BlobTransferTest : ::testing::Test {
    FakeTimerSource timers;
    std::int64_t nowMs = 1'700'000'000'000;
    std::shared_ptr<FakeSyncStorage> storage = std::make_shared<FakeSyncStorage>(timers, 100ms);
    std::shared_ptr<MemoryBlobStore> blobs = std::make_shared<MemoryBlobStore>();
    SyncBlobTransfer transfer{storage, blobs, timers, [this] { return nowMs; }, inlineJobs};
    SyncBlobRun run;
    std::vector<SyncProgress> progress;

    BlobTransferTest() {
        run.progress = [this](SyncProgress p) { progress.push_back(p); };
    }

    std::set<std::string> fetch(std::vector<std::string> keys) {
        auto task = transfer.fetchBlobs(std::move(keys), run);
        blobRunUntil(task, timers);
        return task.result();
    }
    void upload(std::vector<std::string> keys) {
        auto task = transfer.upload(std::move(keys), run);
        blobRunUntil(task, timers);
        task.result();
    }
    // Local blobs "blob 0" … "blob n-1"; gives their keys in that order.
    std::vector<std::string> localBlobs(int n) {
        std::vector<std::string> keys;
        for (int i = 0; i < n; ++i) keys.push_back(blobs->put("blob " + std::to_string(i)));
        return keys;
    }
};

TEST_F(BlobTransferTest, ACorruptFirstCopyIsSkippedForTheNextOne) {
    const std::string bytes = "[C]Ecco la canzone";
    const std::string key = ScoreContentHash::ofBytes(bytes);
    storage->put("blobs", key, "not these bytes");
    storage->put("blobs", key, bytes);
    EXPECT_EQ(fetch({key}), std::set<std::string>{key});
    EXPECT_TRUE(blobs->has(key));
    EXPECT_EQ(run.downloadedBlobs, 1);
    EXPECT_EQ(run.failures, std::vector<std::string>{"[file] blob " + key + ": i byte non corrispondono"});
    EXPECT_EQ(progress, (std::vector<SyncProgress>{{SyncProgressPhase::downloading, 0, 1},
                                                   {SyncProgressPhase::downloading, 1, 1}}));
}

TEST_F(BlobTransferTest, AKeyNobodyUploadedStaysAwaitedWithoutALine) {
    const std::string key = ScoreContentHash::ofBytes("not uploaded yet");
    EXPECT_TRUE(fetch({key}).empty());
    EXPECT_EQ(storage->countCalls("download"), 0u);
    EXPECT_TRUE(run.failures.empty());
    EXPECT_EQ(blobs->saved, 0);
}

TEST_F(BlobTransferTest, AFetchFlushesTheStoreOnceAfterItsLastSaveAndOnlyWhenItKeptOne) {
    struct Case {
        std::string what;
        int uploaded;  // of the nine wanted keys
        std::vector<int> savedAtFlush;
    };
    const std::vector<Case> cases = {
        {"more blobs than workers", 9, {9}},
        {"one blob", 1, {1}},
        {"none of the keys uploaded", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        storage = std::make_shared<FakeSyncStorage>(timers, 100ms);
        blobs = std::make_shared<MemoryBlobStore>();
        SyncBlobTransfer fresh{storage, blobs, timers, [this] { return nowMs; }, inlineJobs};
        std::vector<std::string> keys;
        for (int i = 0; i < 9; ++i) {
            const std::string bytes = "[G]flushed " + std::to_string(i);
            keys.push_back(ScoreContentHash::ofBytes(bytes));
            if (i < c.uploaded) storage->put("blobs", keys.back(), bytes);
        }
        SyncBlobRun own;
        auto task = fresh.fetchBlobs(keys, own);
        blobRunUntil(task, timers);
        EXPECT_EQ(task.result().size(), static_cast<std::size_t>(c.uploaded));
        EXPECT_EQ(blobs->savedAtFlush, c.savedAtFlush) << "the keys go back to be recorded only after the flush";
    }
}

TEST_F(BlobTransferTest, DownloadsAreRetriedOnTheScheduleAndOnlyWhenRetryable) {
    struct Case {
        std::string what;
        int failures;
        bool retryable;
        bool fetched;
        std::size_t attempts;
    };
    const std::vector<Case> cases = {
        {"four retryable failures, then success", 4, true, true, 5},
        {"five retryable failures", 5, true, false, 5},
        {"one hard failure", 1, false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        storage = std::make_shared<FakeSyncStorage>(timers, 100ms);
        SyncBlobTransfer fresh(storage, blobs, timers, [this] { return nowMs; }, inlineJobs);
        SyncBlobRun freshRun;
        const std::string bytes = "bytes of " + c.what;
        const std::string key = ScoreContentHash::ofBytes(bytes);
        storage->put("blobs", key, bytes);
        storage->failNext(Op::download, "download " + key + ": Drive non risponde (errore 503) [http:503]", c.retryable,
                          c.failures);
        auto task = fresh.fetchBlobs({key}, freshRun);
        // The waits: 2, 4, 8, 16 s after the failed attempts.
        for (std::size_t retry = 0; retry + 1 < c.attempts; ++retry) {
            while (!timers.pendingDueIn(SyncBlobTransfer::kRetryDelays[retry])) {
                while (g_main_context_iteration(nullptr, FALSE)) {
                }
                timers.advance(10ms);
                ASSERT_FALSE(task.done());
            }
            timers.advance(SyncBlobTransfer::kRetryDelays[retry]);
        }
        blobRunUntil(task, timers);
        EXPECT_EQ(task.result().count(key), c.fetched ? 1u : 0u);
        EXPECT_EQ(storage->countCalls("download"), c.attempts);
        if (c.fetched) {
            EXPECT_TRUE(freshRun.failures.empty());
            EXPECT_EQ(freshRun.downloadedBlobs, 1);
        } else {
            EXPECT_EQ(freshRun.failures, std::vector<std::string>{"[file] download blob " + key + ": download " + key +
                                                                  ": Drive non risponde (errore 503) [http:503]"});
        }
    }
}

TEST_F(BlobTransferTest, DownloadsRunOnSixWorkers) {
    std::vector<std::string> keys;
    for (int i = 0; i < 20; ++i) {
        const std::string bytes = "remote " + std::to_string(i);
        keys.push_back(ScoreContentHash::ofBytes(bytes));
        storage->put("blobs", keys.back(), bytes);
    }
    EXPECT_EQ(fetch(keys).size(), 20u);
    EXPECT_EQ(storage->peakInFlight(), 6);
    EXPECT_EQ(progress.back(), (SyncProgress{SyncProgressPhase::downloading, 20, 20}));
}

TEST_F(BlobTransferTest, TheListingIsMadeOnceARunAndCachedTenMinutes) {
    storage->put("blobs", "k1", "a");
    auto first = transfer.listBlobs(run);
    blobRunUntil(first, timers);
    auto second = transfer.listBlobs(run);
    blobRunUntil(second, timers);
    EXPECT_EQ(storage->countCalls("list blobs"), 1u);
    EXPECT_EQ(transfer.remoteCache(), std::set<std::string>{"k1"});
    nowMs += SyncBlobTransfer::kCacheLifeMs - 1;
    EXPECT_TRUE(transfer.remoteCache());
    nowMs += 1;
    EXPECT_FALSE(transfer.remoteCache());

    SyncBlobRun failing;
    storage->failNext(Op::list, "list blobs: Nessuna risposta da Drive [net:timeout]", true);
    for (int i = 0; i < 2; ++i) {
        auto listing = transfer.listBlobs(failing);
        blobRunUntil(listing, timers);
        EXPECT_FALSE(listing.result());
    }
    EXPECT_EQ(failing.failures,
              std::vector<std::string>{"list blobs: list blobs: Nessuna risposta da Drive [net:timeout]"});
}

TEST_F(BlobTransferTest, UploadsRunSixAtATimeAndFillTheCache) {
    auto first = transfer.listBlobs(run);
    blobRunUntil(first, timers);
    const auto keys = localBlobs(14);
    upload(keys);
    EXPECT_EQ(run.uploadedBlobs, 14);
    EXPECT_EQ(storage->peakInFlight(), 6);
    EXPECT_EQ(storage->filesIn("blobs").size(), 14u);
    EXPECT_EQ(transfer.remoteCache()->size(), 14u);
    EXPECT_EQ(progress.front(), (SyncProgress{SyncProgressPhase::uploading, 0, 14}));
    EXPECT_EQ(progress.back(), (SyncProgress{SyncProgressPhase::uploading, 14, 14}));
    for (const auto& f : storage->filesIn("blobs")) EXPECT_EQ(ScoreContentHash::ofBytes(f.bytes), f.name);
}

// A job on a worker reads the shared names while the main loop goes on: an
// upload meanwhile must not change them under it, and the cache still learns
// the new key.
TEST_F(BlobTransferTest, SharedNamesStayAsTheyWereWhileAnUploadAddsToTheCache) {
    EXPECT_FALSE(transfer.remoteNames()) << "never listed";
    storage->put("blobs", "k1", "a");
    auto listing = transfer.listBlobs(run);
    blobRunUntil(listing, timers);
    const auto held = transfer.remoteNames();
    ASSERT_TRUE(held);
    const auto keys = localBlobs(2);
    upload(keys);
    EXPECT_EQ(*held, std::set<std::string>{"k1"});
    EXPECT_EQ(transfer.remoteCache(), (std::set<std::string>{"k1", keys[0], keys[1]}));
    EXPECT_EQ(*transfer.remoteNames(), *transfer.remoteCache());
    nowMs += SyncBlobTransfer::kCacheLifeMs;
    EXPECT_FALSE(transfer.remoteNames()) << "ten minutes old";
    EXPECT_EQ(*held, std::set<std::string>{"k1"}) << "a holder keeps its names after the cache goes";
}

// The fetch's queue: each wanted key once, in the order of the first wait
// that names it (waits of several places may want one blob).
TEST(BlobTransferWanted, EachWantedKeyIsQueuedOnceInTheOrderOfItsFirstWait) {
    struct Case {
        std::string what;
        std::vector<std::string> wanted;  // one wait each
        std::deque<std::string> queue;
    };
    const std::vector<Case> cases = {
        {"no waits", {}, {}},
        {"distinct keys keep their order", {"k3", "k1", "k2"}, {"k3", "k1", "k2"}},
        {"a key wanted again later", {"k2", "k1", "k2", "k3", "k1"}, {"k2", "k1", "k3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PendingWait> waits;
        for (std::size_t i = 0; i < c.wanted.size(); ++i) {
            waits.emplace_back("score", "v" + std::to_string(i), "content", c.wanted[i], "2026-01-01T00:00:00.000Z");
        }
        EXPECT_EQ(SyncBlobTransfer::wantedKeysOf(waits), c.queue);
    }
}

TEST_F(BlobTransferTest, AnUploadSucceedsOnItsFifthAttemptWithoutALine) {
    const auto keys = localBlobs(1);
    storage->failNext(Op::create, "create blobs/x: Drive non risponde (errore 429) [http:429]", true, 4);
    upload(keys);
    EXPECT_EQ(run.uploadedBlobs, 1);
    EXPECT_TRUE(run.failures.empty());
    EXPECT_EQ(storage->countCalls("create"), 5u);
}

TEST_F(BlobTransferTest, AHardUploadFailureStopsTheOthersAfterTheirBlobInHand) {
    struct Case {
        std::string what;
        bool retryable;
        int times;
    };
    for (const Case& c : {Case{"not retryable", false, 1}, Case{"the fifth retryable failure", true, 5}}) {
        SCOPED_TRACE(c.what);
        storage = std::make_shared<FakeSyncStorage>(timers, 100ms);
        SyncBlobTransfer fresh(storage, blobs, timers, [this] { return nowMs; }, inlineJobs);
        auto listing = fresh.listBlobs(run = SyncBlobRun());
        blobRunUntil(listing, timers);
        const auto keys = localBlobs(20);
        storage->failNext(Op::create, "create blobs/" + keys[0] + ": Spazio esaurito [http:403/storageQuotaExceeded]",
                          c.retryable, c.times, keys[0]);
        auto task = fresh.upload(keys, run);
        blobRunUntil(task, timers);
        EXPECT_TRUE(run.uploadFailed);
        EXPECT_EQ(run.failures, std::vector<std::string>{"create blob " + keys[0] + ": create blobs/" + keys[0] +
                                                         ": Spazio esaurito [http:403/storageQuotaExceeded]"});
        // The first six were in hand; whoever was retrying keeps the others taking keys till it gives up.
        EXPECT_EQ(storage->countCalls("create blobs/" + keys[0]), static_cast<std::size_t>(c.times));
        EXPECT_LT(run.uploadedBlobs, 20);
        // The six first uploads end together: the five others were in hand, and no worker takes another.
        if (!c.retryable) EXPECT_EQ(run.uploadedBlobs, 5);
        EXPECT_FALSE(fresh.remoteCache());  // dropped: the storage is no longer known
    }
}

TEST_F(BlobTransferTest, ACancelStopsTheWorkersBeforeTheirNextKey) {
    const auto keys = localBlobs(20);
    bool stop = false;
    int goAheads = 0;  // answers "go on": once before the workers, then once per key taken
    run.isCancelled = [&] {
        if (!stop) ++goAheads;
        return stop;
    };
    storage->onCall = [&](const std::string&) {
        if (storage->countCalls("create") == 8) stop = true;
    };
    upload(keys);
    EXPECT_TRUE(run.cancelled);
    // Every key taken went up, and none was taken after the stop: the blobs
    // in hand when it came (at most one a worker) were the last.
    const auto creates = static_cast<int>(storage->countCalls("create"));
    EXPECT_EQ(creates, goAheads - 1);
    EXPECT_GE(creates, 8);
    EXPECT_LE(creates, 8 + static_cast<int>(SyncBlobTransfer::kWorkers) - 1);
    EXPECT_EQ(run.uploadedBlobs, creates);
    EXPECT_TRUE(run.failures.empty());

    // Asked before any worker starts: nothing is uploaded.
    SyncBlobRun early;
    early.isCancelled = [] { return true; };
    storage->clearCalls();
    auto task = transfer.upload(keys, early);
    blobRunUntil(task, timers);
    EXPECT_TRUE(early.cancelled);
    EXPECT_TRUE(storage->calls().empty());
}

TEST_F(BlobTransferTest, AKeyTheStoreLacksIsSkippedSilently) {
    auto keys = localBlobs(3);
    const std::string absent = ScoreContentHash::ofBytes("gone from this device");
    keys.insert(keys.begin() + 1, absent);
    upload(keys);
    EXPECT_EQ(run.missingLocally, std::set<std::string>{absent});
    EXPECT_EQ(run.uploadedBlobs, 3);
    EXPECT_TRUE(run.failures.empty());
    EXPECT_EQ(storage->countCalls("create blobs/" + absent), 0u);
    EXPECT_EQ(progress.back(), (SyncProgress{SyncProgressPhase::uploading, 4, 4}));
}

// Property: whatever the faults, every key ends uploaded, failed with one
// line, or not taken after an abort; nothing is uploaded twice. Fixed seeds;
// BRAMET_SYNC_PROPERTY_LONG=1 runs many more.
TEST_F(BlobTransferTest, AnyScriptOfFaultsLeavesEachKeyAccountedFor) {
    const int rounds = std::getenv("BRAMET_SYNC_PROPERTY_LONG") ? 400 : 25;
    for (int seed = 1; seed <= rounds; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(static_cast<unsigned>(seed));
        storage = std::make_shared<FakeSyncStorage>(timers, std::chrono::milliseconds(10 + random() % 200));
        SyncBlobTransfer fresh(storage, blobs, timers, [this] { return nowMs; }, inlineJobs);
        SyncBlobRun r;
        const int n = 1 + static_cast<int>(random() % 30);
        std::vector<std::string> keys;
        for (int i = 0; i < n; ++i) keys.push_back(blobs->put("seed " + std::to_string(seed) + " blob " + std::to_string(i)));
        for (int i = 0; i < n; ++i) {
            if (random() % 4 == 0) {
                storage->failNext(Op::create, "boom", random() % 2 == 0, 1 + static_cast<int>(random() % 5), keys[i]);
            }
        }
        auto task = fresh.upload(keys, r);
        blobRunUntil(task, timers);
        std::set<std::string> uploaded;
        for (const auto& f : storage->filesIn("blobs")) EXPECT_TRUE(uploaded.insert(f.name).second) << f.name;
        EXPECT_EQ(static_cast<std::int64_t>(uploaded.size()), r.uploadedBlobs);
        EXPECT_EQ(r.uploadFailed, !r.failures.empty());
        EXPECT_LE(r.failures.size(), SyncBlobTransfer::kWorkers);
        if (!r.uploadFailed) EXPECT_EQ(r.uploadedBlobs, n);
    }
}

}  // namespace
}  // namespace bramet

namespace bramet {
namespace {

// The keys to upload come from the visible rows of the shadow: a version
// whose song is missing, or a deleted one, never sends its content.
TEST(BlobTransferMissing, OnlyKeysOfVisibleRowsAreUploadedAndOnlyWhenTheStorageLacksThem) {
    test::LibraryFile lib;
    auto db = lib.openMain();
    SyncShadowStore shadow(*db);
    HlcClock clock("dev-a", std::nullopt, [] { return std::int64_t(1'700'000'000'000); });
    SyncStateEditor edit(SyncState::empty(), clock);
    const std::string visibleText = ScoreContentHash::ofBytes("visible text");
    const std::string orphanText = ScoreContentHash::ofBytes("orphan text");
    const std::string deletedText = ScoreContentHash::ofBytes("deleted text");
    const std::string cover = ScoreContentHash::ofBytes("cover bytes");
    const std::string uploadedCover = ScoreContentHash::ofBytes("cover already up");
    const RowId song("song", "s1");
    const RowId otherSong("song", "s2");
    edit.setField(song, "title", "Volare");
    edit.setField(song, "cover", cover);
    edit.setField(otherSong, "title", "Azzurro");
    edit.setField(otherSong, "cover", uploadedCover);
    auto version = [&](const std::string& uuid, const std::string& of, const std::string& key) {
        const RowId id("score", uuid);
        edit.setField(id, "song", of);
        edit.setField(id, "contentType", "text");
        edit.setContent(id, key);
        return id;
    };
    version("v1", "s1", visibleText);
    version("v2", "s9", orphanText);  // its song is in no shadow
    edit.deleteRow(version("v3", "s1", deletedText));
    const SyncState state = edit.build();
    SyncRowMap rows;
    for (const auto& [id, row] : state.rows()) rows.insertOrAssign(id, row);
    auto saving = shadow.saveRows(std::move(rows));
    runUntilDone(saving);
    saving.result();

    // The rows a row points at, which the closure brings in.
    SyncBlobTransfer::ClosureOf closure = [](DatabaseSession& session, const RowIdSet& seeds,
                                             const SyncShadowStore& store) {
        RowIdSet all = seeds;
        for (const auto& ref : store.refsOf(session, std::vector<RowId>(seeds.begin(), seeds.end()))) all.insert(ref.to);
        return all;
    };
    auto alive = shadow.aliveBlobHashes();
    runUntilDone(alive);
    EXPECT_EQ(alive.result().count(deletedText), 0u);
    auto missing = SyncBlobTransfer::missingBlobsOf(*db, shadow, closure, alive.result(), {uploadedCover});
    runUntilDone(missing);
    std::vector<std::string> expected{cover, visibleText};  // file keys first
    EXPECT_EQ(missing.result(), expected);

    // The library's own closure gives the same (the library tables are empty here).
    auto throughClosure = SyncBlobTransfer::missingBlobsOf(*db, shadow, alive.result(), {uploadedCover});
    runUntilDone(throughClosure);
    EXPECT_EQ(throughClosure.result(), expected);

    // Nothing missing: no work, nothing to send.
    auto none = SyncBlobTransfer::missingBlobsOf(*db, shadow, closure, {uploadedCover}, {uploadedCover});
    runUntilDone(none);
    EXPECT_TRUE(none.result().empty());
}

}  // namespace
}  // namespace bramet
