// Blob traffic over real HTTP against the fake Drive when the connection
// fails midway: a cut download is never stored, a cut upload leaves no file
// and a line, a slow answer past the client's limit is a retryable timeout.

#include <gtest/gtest.h>

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "fake_google.hpp"
#include "features/backup/data/cloud/drive_api_client.hpp"
#include "features/backup/data/cloud/drive_sync_storage.hpp"
#include "features/songs/domain/utils/library/score_content_hash.hpp"
#include "features/sync/data/sync_blob_transfer.hpp"
#include "features/sync/data/sync_gzip.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "support/fake_timer_source.hpp"
#include "support/memory_blob_store.hpp"

namespace bramet {
namespace {

using fake::FakeFault;
using fake::FakeFaultScript;
using fake::FakeGoogle;
using fake::FakeRequestKind;

struct DriveBlobFaults : ::testing::Test {
    FakeGoogle google;
    test::FakeTimerSource timers;
    std::shared_ptr<test::MemoryBlobStore> blobs = std::make_shared<test::MemoryBlobStore>();
    std::shared_ptr<DriveSyncStorage> storage = storageWith(std::chrono::seconds(30));
    SyncBlobTransfer transfer{storage, blobs, timers, [] { return std::int64_t(0); }};
    SyncBlobRun run;

    std::shared_ptr<DriveSyncStorage> storageWith(std::chrono::milliseconds timeout) {
        auto client = std::make_shared<DriveApiClient>(
            std::make_shared<SoupHttpClient>(), [this](bool) { return readyTask(google.issueAccessToken()); },
            google.baseUrl(), timeout);
        return std::make_shared<DriveSyncStorage>(client);
    }
    template <typename T>
    T finish(Task<T> task) {
        runUntilDone(task);
        return task.result();
    }
    void finish(Task<void> task) {
        runUntilDone(task);
        task.result();
    }
    FakeFaultScript fault(FakeRequestKind kind, FakeFault what) {
        FakeFaultScript s;
        s.kind = kind;
        s.fault = what;
        return s;
    }
    std::size_t blobsOnFake() const {
        std::size_t n = 0;
        for (const auto& f : google.files()) n += f.appProperties.count("brametSync") && f.appProperties.at("brametSync") == "blobs";
        return n;
    }
};

TEST_F(DriveBlobFaults, ACutDownloadIsNeverStored) {
    const std::string bytes(50000, 'p');
    const std::string key = ScoreContentHash::ofBytes(bytes);
    finish(storage->create("blobs", key, bytes));
    auto cut = fault(FakeRequestKind::media, FakeFault::cutAfterBytes);
    cut.bytes = 1000;
    google.failNext(cut);
    EXPECT_TRUE(finish(transfer.fetchBlobs({key}, run)).empty());
    EXPECT_FALSE(blobs->has(key));
    EXPECT_EQ(blobs->saved, 0);
    ASSERT_EQ(run.failures.size(), 1u);
    EXPECT_EQ(run.failures[0].rfind("[file] download blob " + key + ": download " + key + ": ", 0), 0u)
        << run.failures[0];
    // The next run gets it whole.
    SyncBlobRun next;
    EXPECT_EQ(finish(transfer.fetchBlobs({key}, next)), std::set<std::string>{key});
    EXPECT_TRUE(blobs->has(key));
}

TEST_F(DriveBlobFaults, ACutStateFileIsNeverHandedOnForDecoding) {
    const std::string packed = syncGzip(std::string(200000, '{'));
    finish(storage->create("state", "dev~0000000000001-00000-dev.json.gz", packed));
    const RemoteFile file = finish(storage->list("state")).at(0);
    auto cut = fault(FakeRequestKind::media, FakeFault::cutAfterBytes);
    cut.bytes = packed.size() / 3;
    google.failNext(cut);
    auto downloading = storage->download(file);
    runUntilDone(downloading);
    EXPECT_THROW(downloading.result(), SyncStorageException);
    // And the bytes a cut would leave do not read as gzip either.
    EXPECT_THROW((void)syncGunzip(packed.substr(0, packed.size() / 3)), SyncFormatError);
}

TEST_F(DriveBlobFaults, ACutUploadLeavesNoFileAndALine) {
    const std::string key = blobs->put(std::string(40000, 'u'));
    google.failNext(fault(FakeRequestKind::uploadContent, FakeFault::cutUpload));
    finish(transfer.upload({key}, run));
    EXPECT_EQ(blobsOnFake(), 0u);
    EXPECT_TRUE(run.uploadFailed);
    ASSERT_EQ(run.failures.size(), 1u);
    // The HTTP layer may send the PUT again on a new connection; the session
    // is gone by then (404). Either way: one line, no file, no retry.
    EXPECT_EQ(run.failures[0].rfind("create blob " + key + ": create blobs/" + key + ": ", 0), 0u) << run.failures[0];
    EXPECT_TRUE(run.failures[0].find("[net:interrupted]") != std::string::npos ||
                run.failures[0].find("[http:404]") != std::string::npos)
        << run.failures[0];
    EXPECT_EQ(run.uploadedBlobs, 0);
}

TEST_F(DriveBlobFaults, ASlowAnswerPastTheLimitIsATimeoutThatIsRetried) {
    storage = storageWith(std::chrono::milliseconds(300));
    SyncBlobTransfer slowTransfer(storage, blobs, timers, [] { return std::int64_t(0); });
    const std::string key = blobs->put("slowly");
    auto slow = fault(FakeRequestKind::uploadStart, FakeFault::slow);
    slow.delay = std::chrono::milliseconds(1200);
    google.failNext(slow);
    auto uploading = slowTransfer.upload({key}, run);
    // The first attempt times out; the retry waits 2 s on the virtual clock.
    while (!timers.pendingDueIn(SyncBlobTransfer::kRetryDelays[0])) g_main_context_iteration(nullptr, TRUE);
    EXPECT_FALSE(uploading.done());
    timers.advance(SyncBlobTransfer::kRetryDelays[0]);
    finish(uploading);
    EXPECT_TRUE(run.failures.empty());
    EXPECT_EQ(run.uploadedBlobs, 1);
    // The slowed request may still be answered late: at most one extra file of the same name.
    EXPECT_GE(blobsOnFake(), 1u);
}

}  // namespace
}  // namespace bramet
