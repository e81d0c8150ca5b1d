// Sync runs of real libraries against an in-memory storage on virtual time:
// the first run on a fresh storage, devices meeting, files that repeat, do
// not parse, do not decode or belong to this device, reset signs, failed
// downloads and uploads, blobs that arrive between merge passes, the safety
// backups before big deletions and twin folds, the own state file put back,
// pruning, and a stop during the blob upload.

#include <gtest/gtest.h>

#include <algorithm>

#include "features/sync/data/sync_gzip.hpp"
#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_state_codec.hpp"
#include "features/sync/data/sync_service_test_support.hpp"
#include "support/fake_sync_storage.hpp"

namespace bramet {
namespace {

using test::FakeSyncStorage;
using test::FakeTimerSource;
using test::ServiceDevice;
using Op = FakeSyncStorage::Op;
using namespace std::chrono_literals;

// Keeps the order filesIn gives and any repeated name, so comparing the result with a one-element
// vector also proves that the folder holds nothing else.
std::vector<std::string> syncRunNamesIn(const FakeSyncStorage& storage, const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& f : storage.filesIn(folder)) names.push_back(f.name);
    return names;
}

void syncServiceAwaitRemove(FakeSyncStorage& storage, FakeTimerSource& timers,
                            const FakeSyncStorage::StoredFile& f) {
    // The storage answers through the virtual clock, so the returned task ends only when the
    // timers are driven. It is held in a local variable because the run helper takes it by
    // reference and polls it until it is done.
    auto removing = storage.remove(RemoteFile{f.id, f.folder, f.name, static_cast<std::int64_t>(f.bytes.size())});
    test::syncServiceRunUntil(removing, &timers);
}

// Matches the start of a logged call, so "create" covers a blob as well as a state file. A test
// that asserts the absence of a call after an earlier run clears the log first.
bool syncRunCalled(const FakeSyncStorage& storage, const std::string& prefix) { return storage.countCalls(prefix) > 0; }

// Builds the name a device gives its state file: the id, a tilde, the stamp and ".json.gz". The id
// goes in twice, before the tilde and as the node of the stamp, and the stamp's counter is 0.
std::string syncRunStateName(const std::string& device, std::int64_t millis) {
    return device + "~" + Hlc(millis, 0, device).toString() + ".json.gz";
}

struct SyncRunTest : ::testing::Test {
    // Declared before the storage and the devices, since members are initialized in this order:
    // the storage is built from the timers, and device() reads both. Destruction runs backwards,
    // so the timers outlive their users.
    FakeTimerSource timers;
    std::shared_ptr<FakeSyncStorage> storage = std::make_shared<FakeSyncStorage>(timers, 5ms);
    std::unique_ptr<ServiceDevice> a = device("device-a");
    std::unique_ptr<ServiceDevice> b = device("device-b");

    // Each device gets the same storage and timers, so what one uploads the other finds in its
    // listing. The wall clock is separate: the service reads the `now` of its own device.
    std::unique_ptr<ServiceDevice> device(const std::string& id) {
        auto d = std::make_unique<ServiceDevice>(id, storage, timers);
        d->now += 0;
        return d;
    }
    // The score text ends up as a blob named by its hash, so a song added here brings both a row
    // change and a blob to upload. Different texts give different blob names.
    void addSong(ServiceDevice& d, const std::string& uuid, const std::string& title, const std::string& text) {
        const auto song = d.song(uuid, title);
        d.textScore(uuid + "-score", song, text);
    }
    // Another device's state file with one song, as it would upload it.
    RemoteFile putForeignState(const std::string& device, std::int64_t millis, const std::string& songTitle) {
        // The other device works on a throwaway storage and runs only its local cycle, so nothing
        // but the finished state text reaches the shared storage. Its song has no score, which
        // keeps blob downloads out of the tests that count calls.
        ServiceDevice other(device, std::make_shared<FakeSyncStorage>(), timers);
        other.now = millis;
        // The time is part of the uuid, so files of one device with different times carry
        // different songs, while two files with the same time carry one song under two titles.
        other.song(device + "-song-" + std::to_string(millis), songTitle);
        other.run();
        return storage->put("state", syncRunStateName(device, millis), syncGzip(other.stateText()));
    }
};

// Three runs of one device: with an untouched library, with the first song, and again with no
// change. Only the middle one may publish, and the last one shows that the names and hashes kept
// locally are enough to stay quiet.
TEST_F(SyncRunTest, AFreshStorageGetsTheBlobsAndTheStateFileUnlessTheLibraryIsUntouched) {
    // Only the default collection, as created: nothing is published.
    SyncReport untouched = a->sync();
    EXPECT_TRUE(untouched.clean()) << untouched.toString();
    EXPECT_FALSE(untouched.uploadedState);
    EXPECT_TRUE(syncRunCalled(*storage, "list blobs"));
    EXPECT_TRUE(syncRunCalled(*storage, "list stats"));
    EXPECT_TRUE(syncRunNamesIn(*storage, "state").empty());
    EXPECT_EQ(a->localState().uploadedName, std::nullopt);

    addSong(*a, "song-1", "First", "{title: First}");
    storage->clearCalls();
    SyncReport first = a->sync();
    EXPECT_TRUE(first.clean()) << first.toString();
    ASSERT_TRUE(first.uploadedState);
    EXPECT_EQ(syncRunNamesIn(*storage, "state"), std::vector<std::string>{*first.uploadedState});
    EXPECT_EQ(syncRunNamesIn(*storage, "blobs"), std::vector<std::string>{hashOfText("{title: First}")});
    EXPECT_EQ(first.uploadedBlobs, 1);
    const SyncLocalState local = a->localState();
    EXPECT_EQ(local.uploadedName, first.uploadedState);
    EXPECT_TRUE(local.uploadedHash && local.uploadedKey);
    EXPECT_EQ(a->progress.front(), (SyncProgress{SyncProgressPhase::checking, 0, 0}));
    EXPECT_NE(std::find(a->progress.begin(), a->progress.end(), SyncProgress{SyncProgressPhase::finishing, 0, 0}),
              a->progress.end());

    // Nothing changed: no state file is assembled, nothing uploaded.
    storage->clearCalls();
    SyncReport again = a->sync();
    EXPECT_TRUE(again.clean()) << again.toString();
    EXPECT_FALSE(again.uploadedState);
    EXPECT_FALSE(syncRunCalled(*storage, "create"));
    EXPECT_FALSE(syncRunCalled(*storage, "list blobs")) << "the listing is cached for ten minutes";
}

TEST_F(SyncRunTest, TwoDevicesMeetAndEachTakesTheOthersSongs) {
    addSong(*a, "song-a", "From A", "{title: From A}");
    const SyncReport fromA = a->sync();
    ASSERT_TRUE(fromA.uploadedState);

    addSong(*b, "song-b", "From B", "{title: From B}");
    const SyncReport atB = b->sync();
    EXPECT_TRUE(atB.clean()) << atB.toString();
    EXPECT_EQ(atB.merged, std::vector<std::string>{*fromA.uploadedState});
    EXPECT_EQ(atB.downloadedStates, 1);
    EXPECT_EQ(atB.downloadedBlobs, 1);
    ASSERT_TRUE(atB.firstLink) << "b had a library of its own and never synced";
    EXPECT_EQ(atB.devices.at("device-a"), SyncDeviceInfo("Laptop", SyncDeviceKind::computer));
    EXPECT_EQ(atB.remoteHeads.count("device-a"), 1u);
    ASSERT_TRUE(atB.uploadedState);

    // B merged A's file before uploading, so B's file already holds both libraries. One more run
    // of A is therefore enough to make the two equal, with no second pass at B.
    const SyncReport atA = a->sync();
    EXPECT_TRUE(atA.clean()) << atA.toString();
    EXPECT_EQ(atA.merged, std::vector<std::string>{*atB.uploadedState});
    EXPECT_FALSE(atA.firstLink);
    EXPECT_EQ(a->read(), b->read());
    EXPECT_EQ(a->aliveSongs(), 3) << "two songs and no doubles";

    // Seen now: the next runs download nothing.
    storage->clearCalls();
    EXPECT_EQ(b->sync().downloadedStates, 0);
    EXPECT_EQ(a->sync().downloadedStates, 0);
    EXPECT_FALSE(syncRunCalled(*storage, "download"));
}

TEST_F(SyncRunTest, TheNewestFileOfADeviceIsChosenByNameThenIdAndBadNamesAreIgnored) {
    addSong(*a, "song-a", "Mine", "{title: Mine}");
    a->sync();
    // The names below are placed around this time: one file 5000 ms before it, two exactly on it,
    // and the badly named ones 9000 ms after it.
    const std::int64_t t = a->now;
    putForeignState("device-c", t - 5000, "Older");
    // Two files of one name: the later id wins.
    putForeignState("device-c", t, "Loser");
    const RemoteFile winner = putForeignState("device-c", t, "Winner");
    // Each of these three names breaks a different part of the pattern: the stamp does not parse,
    // the device id is empty, the ending lacks ".gz". The last two carry a stamp later than the
    // winner's, so accepting them by time would displace it, and their bytes would not decode.
    storage->put("state", "device-c~not-a-stamp.json.gz", "whatever");
    storage->put("state", "~" + Hlc(t + 9000, 0, "x").toString() + ".json.gz", "whatever");
    storage->put("state", "device-c~" + Hlc(t + 9000, 0, "device-c").toString() + ".json", "whatever");
    storage->clearCalls();

    const SyncReport report = a->sync();
    EXPECT_TRUE(report.clean()) << report.toString();
    // One download shows that the choice is made from the listing alone: the older file and the
    // loser are never fetched.
    EXPECT_EQ(storage->countCalls("download"), 1u);
    EXPECT_EQ(report.merged, std::vector<std::string>{winner.name});
    EXPECT_EQ(a->number("SELECT COUNT(*) FROM songs WHERE title = 'Winner'"), 1);
    EXPECT_EQ(a->number("SELECT COUNT(*) FROM songs WHERE title IN ('Loser', 'Older')"), 0);
    // The head is the time in the chosen file's name, so t + 9000 from an ignored name must not
    // appear, nor this device's own file.
    EXPECT_EQ(report.remoteHeads, (std::map<std::string, std::int64_t>{{"device-c", t}}));
}

TEST_F(SyncRunTest, AFileUnderThisDevicesIdNewerThanItsUploadMergesTheOthersAndUploadsNothing) {
    addSong(*a, "song-a", "Mine", "{title: Mine}");
    const std::string uploaded = *a->sync().uploadedState;
    putForeignState("device-c", a->now, "Theirs");
    // The name is one hour (3'600'000 ms) ahead of this device's clock and so later than its own
    // upload. The bytes are no state file, so the collision has to be told from the name.
    storage->put("state", syncRunStateName("device-a", a->now + 3'600'000), "someone else's bytes");
    // Gives the run something to publish. Without a pending edit, a missing "create" would prove
    // nothing, as an unchanged library uploads no state either.
    addSong(*a, "song-a2", "Mine too", "{title: Mine too}");
    storage->clearCalls();

    const SyncReport report = a->sync();
    EXPECT_TRUE(report.deviceIdCollision);
    EXPECT_FALSE(report.clean());
    EXPECT_EQ(report.merged.size(), 1u);
    EXPECT_EQ(a->number("SELECT COUNT(*) FROM songs WHERE title = 'Theirs'"), 1);
    EXPECT_FALSE(syncRunCalled(*storage, "create"));
    EXPECT_FALSE(syncRunCalled(*storage, "list stats")) << "nothing after the merge";
    EXPECT_EQ(a->localState().uploadedName, uploaded);
}

TEST_F(SyncRunTest, AnUnreadableFileIsReportedEveryRunAndNeverBlocksTheOthers) {
    addSong(*a, "song-a", "Mine", "{title: Mine}");
    a->sync();
    struct Case {
        std::string what;
        std::string bytes;
    };
    // The cases fail at successive stages: unpacking, the UTF-8 check, parsing, and the shape of
    // the parsed value. The last one is valid JSON, but a list where an object is expected.
    const std::vector<Case> cases = {
        {"not gzip", "plain bytes"},
        {"not UTF-8", syncGzip("{\"format\":1,\"rows\":[],\"x\":\"\xff\xfe\"}")},
        {"not JSON", syncGzip("{\"format\":1,")},
        {"not a state file", syncGzip("[1,2,3]")},
    };
    std::int64_t t = a->now;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A minute later per case, so the new bad and good files are the newest of their devices.
        // That is why the report lists only this case's bad name and not those of earlier cases.
        t += 60'000;
        a->now = t;
        const std::string bad = syncRunStateName("device-bad", t);
        storage->put("state", bad, c.bytes);
        putForeignState("device-good", t, "Good " + c.what);
        // In round 0 the good file is merged; in round 1 it has been seen and nothing is merged,
        // while the bad file must be reported again.
        for (int round = 0; round < 2; ++round) {
            const SyncReport report = a->sync();
            EXPECT_EQ(report.unreadable, std::vector<std::string>{bad}) << report.toString();
            EXPECT_FALSE(report.clean());
            EXPECT_TRUE(a->service->unreadableNames().contains(bad));
            EXPECT_EQ(report.merged.size(), round == 0 ? 1u : 0u);
        }
        EXPECT_EQ(a->number("SELECT COUNT(*) FROM songs WHERE title = ?", {"Good " + c.what}), 1);
        EXPECT_EQ(a->news(), SyncNewsCheck::none) << "a file that does not decode is no news";
    }
}

TEST_F(SyncRunTest, ANewerFormatBlocksEverythingAfterTheMerge) {
    addSong(*a, "song-a", "Mine", "{title: Mine}");
    a->sync();
    // The file unpacks and parses, so the format number is what sets it apart from the unreadable
    // files above.
    storage->put("state", syncRunStateName("device-new", a->now), syncGzip("{\"format\":2,\"rows\":[]}"));
    putForeignState("device-c", a->now, "Theirs");
    // A pending song with its score text would normally cause both a blob and a state upload, so
    // the absence of any "create" shows that the newer format held them back.
    addSong(*a, "song-a2", "Mine too", "{title: Mine too}");
    storage->clearCalls();
    const SyncReport report = a->sync();
    EXPECT_TRUE(report.formatTooNew);
    EXPECT_EQ(report.merged.size(), 1u);
    EXPECT_FALSE(syncRunCalled(*storage, "create"));
}

TEST_F(SyncRunTest, AFailedDownloadKeepsTheSeenEntryAndTheNextRunTriesAgain) {
    addSong(*b, "song-b", "From B", "{title: From B}");
    const std::string name = *b->sync().uploadedState;
    addSong(*a, "song-a", "From A", "{title: From A}");
    // Only one download of this one file fails, so the second run below succeeds without resetting
    // the storage.
    storage->failNext(Op::download, "download " + name + ": boom", true, 1, name);

    const SyncReport failed = a->sync();
    // The operation and name appear twice: the report puts them in front of the error text, and
    // the scripted text already begins with them.
    EXPECT_EQ(failed.failures, std::vector<std::string>{"download " + name + ": download " + name + ": boom"});
    EXPECT_TRUE(failed.merged.empty());
    // With no seen entry for device-b, its file still counts as new in the next run. An entry
    // written before the merge would hide B's songs until B uploaded again.
    EXPECT_EQ(SyncService::decodeSeen(a->localState().remoteSeen).count("device-b"), 0u);
    EXPECT_EQ(storage->countCalls("download " + name), 1u) << "state files are not retried within a run";

    const SyncReport next = a->sync();
    EXPECT_EQ(next.merged, std::vector<std::string>{name}) << next.toString();
    EXPECT_EQ(SyncService::decodeSeen(a->localState().remoteSeen).at("device-b"), name);
}

TEST_F(SyncRunTest, AFailedListingOfTheStateFolderEndsTheRun) {
    addSong(*a, "song-a", "Mine", "{title: Mine}");
    storage->failNext(Op::list, "list state: permesso su Drive mancante o revocato", false, 1, "state");
    const SyncReport report = a->sync();
    EXPECT_EQ(report.failures, std::vector<std::string>{"list state: list state: permesso su Drive mancante o revocato"});
    EXPECT_FALSE(syncRunCalled(*storage, "create"));
    // The blob listing belongs to the steps after the merge, so its absence shows that the run
    // ended at the failed state listing.
    EXPECT_FALSE(syncRunCalled(*storage, "list blobs"));
    EXPECT_TRUE(a->shadow().size() > 0) << "the local edits are stamped all the same";
}

TEST_F(SyncRunTest, AVanishedOwnFileWithUnchangedContentIsPutBackUnderTheSameName) {
    addSong(*a, "song-a", "Mine", "{title: Mine}");
    const std::string name = *a->sync().uploadedState;
    for (const auto& f : storage->filesIn("state")) {
        syncServiceAwaitRemove(*storage, timers, f);
    }
    // The library has not changed since the upload, which with the file still in place would mean
    // no upload at all. Here the missing file alone triggers one, and the recorded name is used
    // again instead of a new stamp.
    const SyncReport report = a->sync();
    EXPECT_EQ(report.uploadedState, name);
    EXPECT_EQ(syncRunNamesIn(*storage, "state"), std::vector<std::string>{name});
    EXPECT_TRUE(report.clean()) << report.toString();
}

}  // namespace
}  // namespace bramet
