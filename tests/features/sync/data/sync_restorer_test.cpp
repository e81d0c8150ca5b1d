// Going back to a restore point on a real library and an in-memory storage:
// the steps in order, the before-restore point written first and undoing
// the restore, a partial return of chosen songs, every problem triggered by
// its cause with the library left as it was, the first good copy of a point
// or a blob taken (a blob never kept under a wrong digest), and no blob
// listing when every file is here.

#include "features/sync/data/sync_restorer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "features/sync/data/sync_restore_test_support.hpp"
#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/hlc.hpp"
#include "support/log_capture.hpp"

namespace bramet {
namespace {

using test::FakeSyncStorage;
using test::kRestoreDayMs;
using test::restoreLibraryDump;
using test::RestoreDevice;
using Op = FakeSyncStorage::Op;
using Step = SyncRestoreStep;
using Problem = SyncRestoreProblem;

// The third song's text when the point is made. Today's edit replaces it in the library, so a
// restore needs it back, and its digest names the blob that the content-file tests store, break or
// leave out.
const std::string kThirdText = "{title: Gamma}\n[C]la la";

// The downloads of `name` whose number (from 0, in call order) is in `which` fail.
void restorerFailDownloads(FakeSyncStorage& storage, const std::string& name, std::set<int> which) {
    // The counter is shared because the hook outlives this function and its copies must count
    // together. Only downloads of `name` count, and the number is checked before it grows: with
    // {1} the first download passes and the second fails. Each failure is armed for a single call,
    // so it does not reach the next copy.
    auto seen = std::make_shared<int>(0);
    storage.onCall = [&storage, name, which, seen](const std::string& call) {
        if (call != "download " + name) return;
        if (which.count((*seen)++)) storage.failNext(Op::download, "download " + name + ": Drive: 500", true, 1, name);
    };
}

// Fixture around one device, `_a`. A test calls yesterdayAndToday() first, which sets `_point` and
// `_pointView`, then restores and compares the library, the view held in a version file and the
// view of the shadow. Members are built in the order written, so the time zone is in place before
// the device and lasts longer than it.
class SyncRestorerTest : public ::testing::Test {
public:
    test::ScopedTimeZone _zone{"Europe/Rome"};
    RestoreDevice _a{"dev-a"};
    SyncVersion _point = *SyncVersion::tryParse("2000-01-01-0000~x~000000000000~0-0.json.gz");
    LibrarySnapshot _pointView;

    // Yesterday: three songs with their versions, a tag on the first, a
    // setlist playing the first; the day's point of it. Today: the second
    // song deleted, the first renamed, the third's text changed, a new song.
    void yesterdayAndToday() {
        // The clock goes back a day while the point is made and returns before the edits, so the
        // point is a day old and the edits come later than the rows they change.
        _a.device.now -= kRestoreDayMs;
        const auto s1 = _a.device.song("song-1", "Alpha");
        const auto v1 = _a.device.textScore("score-1", s1, "{title: Alpha}");
        _a.device.songTag(s1, _a.device.tag("tag-1", "Rock"));
        const auto s2 = _a.device.song("song-2", "Beta");
        _a.device.textScore("score-2", s2, "{title: Beta}");
        const auto s3 = _a.device.song("song-3", "Gamma");
        _a.device.textScore("score-3", s3, kThirdText);
        _a.device.item("item-1", _a.device.setlist("list-1", "Gig"), v1, 0);
        _point = _a.pointNow();
        // Read back from the stored file, not from the library, so the tests compare a restored
        // library with what the point really holds.
        _pointView = _a.viewOfFile(_point.name());

        _a.device.now += kRestoreDayMs;
        _a.device.exec("UPDATE songs SET deleted_at = '2026-03-10T09:00:00.000Z' WHERE uuid = 'song-2'");
        _a.device.exec("UPDATE songs SET title = 'Alpha 2' WHERE uuid = 'song-1'");
        _a.device.exec("UPDATE scores SET text_raw_chord_pro = '{title: Gamma 2}' WHERE uuid = 'score-3'");
        _a.device.song("song-4", "Delta");
        // Takes the edits into the shadow. Without this run the library would be ahead of it, and
        // a test reading `lastHlc` next would get a stamp older than today's edits.
        _a.device.run();
    }
    // The third song's old text is then nowhere on this device.
    void forgetOldTexts() { _a.restart(); }

    std::string title(const std::string& songUuid) {
        return _a.device.text("SELECT title FROM songs WHERE uuid = ? AND deleted_at IS NULL", {songUuid});
    }
    LibrarySnapshot shadowView() { return plainView(_a.device.shadow(), brametSyncSchema()); }
    std::size_t versionFiles() { return _a.storage->filesIn("versions").size(); }
    // A copy of a point's file under another name.
    SyncVersion copyAs(const std::string& bytes, const std::string& hash = "abcdefabcdef") {
        // Two days back and under another device id, so the name cannot be that of `_point`, which
        // is one day old. The digest in the name is not worked out from `bytes`. Calls with the
        // same clock and `hash` give the same name, so their files are copies of one point.
        const auto at = DateTime::fromMillisecondsSinceEpoch(_a.device.now - 2 * kRestoreDayMs, false);
        const auto name = SyncVersion::fileName(at, "dev-b", hash, 3, 1);
        _a.storage->put("versions", name, bytes);
        return *SyncVersion::tryParse(name);
    }
    std::string pointBytes() {
        // Looks in the storage that `_a` has at this moment and gives an empty string if the point
        // is not there, so a test that swaps the storage has to call it before the swap.
        for (const auto& f : _a.storage->filesIn("versions")) {
            if (f.name == _point.name()) return f.bytes;
        }
        return {};
    }
};

TEST_F(SyncRestorerTest, AWholeRestoreWritesTheBeforePointFirstThenTheLibraryAndUndoingItBringsTodayBack) {
    yesterdayAndToday();
    const LibrarySnapshot today = _a.device.read();
    const auto before = _a.restore(_point);

    // Downloading comes twice: for the point's own file, then, once the before point is saved, for
    // content files the library lacks. The second step is reported here although nothing is
    // missing. The two rounds are the run at the start (syncing) and the one at the end
    // (publishing).
    EXPECT_EQ(_a.steps, (std::vector<Step>{Step::syncing, Step::downloading, Step::savingBefore, Step::downloading,
                                           Step::writing, Step::publishing}));
    EXPECT_EQ(_a.rounds, 2);
    const auto saved = SyncVersion::tryParse(before.beforeRestoreName);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->beforeRestore());
    EXPECT_EQ(before.beforeRestoreName,
              "2026-03-10-1200~dev-a~" + SyncVersion::hashOfView(today) + "~3-1~r.json.gz");
    EXPECT_EQ(_a.viewOfFile(before.beforeRestoreName), today);
    EXPECT_EQ(SyncStateCodec::decodeWithDevice(syncGunzip(_a.storage->filesIn("versions").back().bytes)).device,
              _a.deviceInfo);

    // The library is yesterday's; the closing run stamped it into the shadow.
    EXPECT_EQ(_a.device.read(), _pointView);
    EXPECT_EQ(shadowView(), _pointView);
    // The write leaves a full pass owed and the closing run has paid it. The next test stops that
    // run and finds the flag still set.
    EXPECT_FALSE(_a.device.localState().needsFull);
    EXPECT_EQ(title("song-1"), "Alpha");
    EXPECT_EQ(title("song-2"), "Beta");
    EXPECT_EQ(title("song-4"), "<no row>");
    EXPECT_EQ(_a.device.integrity(), "ok");

    // Undo: an ordinary whole restore of the before point, with a point of its own.
    _a.device.now += 60'000;
    // The clock moved on because names carry hours and minutes only: 1200 becomes 1201. The undo
    // saves yesterday's view first, so it can be undone in its turn.
    const auto undo = _a.restore(*saved);
    EXPECT_NE(undo.beforeRestoreName, before.beforeRestoreName);
    EXPECT_EQ(_a.viewOfFile(undo.beforeRestoreName), _pointView);
    EXPECT_EQ(_a.device.read(), today);
    EXPECT_EQ(shadowView(), today);
}

TEST_F(SyncRestorerTest, TheWriteOwesAFullPassSoTheNextRunStampsTheRestoredRowsAsLocalEdits) {
    yesterdayAndToday();
    const auto lastBefore = _a.device.localState().lastHlc;
    _a.roundThrows = SyncRestoreException(Problem::notReady, "nessun giro");
    _a.roundThrowsAt = 2;
    _a.restore(_point);
    // The closing run did not take place: the library is written, nothing stamped yet.
    EXPECT_EQ(_a.device.read(), _pointView);
    EXPECT_TRUE(_a.device.localState().needsFull);
    EXPECT_EQ(_a.device.localState().lastHlc, lastBefore);
    EXPECT_NE(shadowView(), _pointView);

    _a.device.run();
    EXPECT_EQ(shadowView(), _pointView);
    const auto shadow = _a.device.shadow();
    const auto* song1 = shadow.find(RowId("song", "song-1"));
    ASSERT_TRUE(song1 && lastBefore);
    // The title is "Alpha" again, but under a stamp later than the last one given before the
    // restore. Under its old stamp it would count as older than the rename to "Alpha 2".
    EXPECT_GT((*song1)->field("title")->hlc().compareTo(Hlc::parse(*lastBefore)), 0);
}

TEST_F(SyncRestorerTest, AClosingRunThatCannotTakePlaceIsLoggedAndTheRestoreStands) {
    yesterdayAndToday();
    test::LogCapture log;
    _a.roundThrows = SyncRestoreException(Problem::permission, "non autorizzato");
    _a.roundThrowsAt = 2;
    const auto result = _a.restore(_point);
    EXPECT_FALSE(result.beforeRestoreName.empty());
    const auto lines = log.linesTagged("Sync");
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Sync: giro dopo il ritorno non riuscito: SyncRestoreException(permission: non autorizzato)"),
              lines.end());
}

// Only the chosen songs come back; the rest of the library stays as it is now.
TEST_F(SyncRestorerTest, APartialRestoreBringsBackOnlyTheChosenSongsAndAlwaysWritesTheBeforePoint) {
    struct Case {
        const char* name;
        std::set<std::string> chosen;
        std::vector<std::pair<std::string, std::string>> titles;  // song uuid, title after
    };
    // The last case picks song-4, which exists today but not in the point, and song-9, which is in
    // neither. Choosing a song that the point lacks neither deletes nor creates it.
    const std::vector<Case> cases = {
        {"a deleted song", {"song-2"}, {{"song-1", "Alpha 2"}, {"song-2", "Beta"}, {"song-4", "Delta"}}},
        {"a renamed song and a deleted one",
         {"song-1", "song-2"},
         {{"song-1", "Alpha"}, {"song-2", "Beta"}, {"song-4", "Delta"}}},
        {"none", {}, {{"song-1", "Alpha 2"}, {"song-2", "<no row>"}, {"song-4", "Delta"}}},
        {"a song the point lacks", {"song-4", "song-9"}, {{"song-1", "Alpha 2"}, {"song-2", "<no row>"}}},
    };
    yesterdayAndToday();
    const LibrarySnapshot today = _a.device.read();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string library = restoreLibraryDump(_a.device);
        const auto files = versionFiles();
        _a.storage->clearCalls();
        // An empty set differs from leaving the argument out: it brings back no song, while a call
        // without it restores the whole library. The before point is written even then, so the
        // file count grows by one in each case.
        const auto result = _a.restore(_point, c.chosen);
        EXPECT_EQ(versionFiles(), files + 1);
        EXPECT_TRUE(SyncVersion::tryParse(result.beforeRestoreName)->beforeRestore());
        for (const auto& [uuid, t] : c.titles) EXPECT_EQ(title(uuid), t) << uuid;
        // Setlists and tags are untouched by a song's return.
        EXPECT_EQ(_a.device.number("SELECT COUNT(*) FROM setlist_items"), 1);
        EXPECT_EQ(_a.device.number("SELECT COUNT(*) FROM song_tags"), 1);
        // Nothing may change in these two cases, so the whole dump is compared. It also covers
        // song-4, whose title the last case does not list.
        if (c.chosen.empty() || c.chosen.count("song-4")) {
            EXPECT_EQ(restoreLibraryDump(_a.device), library);
        }
        // Every content file was here already.
        EXPECT_EQ(_a.storage->countCalls("list blobs"), 0u);
        // Back to today for the next case.
        _a.restore(*SyncVersion::tryParse(result.beforeRestoreName));
        EXPECT_EQ(_a.device.read(), today);
        _a.device.now += 60'000;
    }
}

TEST_F(SyncRestorerTest, AContentFileThatIsNotHereIsFetchedFromTheFirstCopyWithTheRightDigest) {
    struct Case {
        const char* name;
        std::vector<std::string> copies;  // "good", "wrong", "fails"
        std::optional<Problem> problem;
    };
    // The copies share one name and are tried in the order they were put. If all copies are wrong,
    // or there are none, the file counts as missing. After a failed download that cannot be known,
    // so "wrong, fails" gives network instead.
    const std::vector<Case> cases = {
        {"one good copy", {"good"}, std::nullopt},
        {"a wrong copy, then a good one", {"wrong", "good"}, std::nullopt},
        {"a failing download, then a good one", {"fails", "good"}, std::nullopt},
        {"only wrong copies", {"wrong", "wrong"}, Problem::missingFiles},
        {"not on the storage", {}, Problem::missingFiles},
        {"a wrong copy, then a failing download", {"wrong", "fails"}, Problem::network},
    };
    yesterdayAndToday();
    forgetOldTexts();
    const std::string key = hashOfText(kThirdText);
    ASSERT_FALSE(_a.device.blobs->bytesOfHash(key));
    const LibrarySnapshot today = _a.device.read();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto storage = std::make_shared<FakeSyncStorage>();
        // From the second case on, pointBytes() reads the storage of the case before, which got
        // the point in this same way. It must therefore run before `_a.storage` is replaced.
        storage->put("versions", _point.name(), pointBytes());
        std::set<int> failing;
        for (const auto& copy : c.copies) {
            // The number of blobs put so far is the number this copy will have among the
            // downloads: for "wrong, fails" it is 1, the second. A failing copy holds the right
            // text, so only its download keeps it from being used.
            if (copy == "fails") failing.insert(static_cast<int>(storage->filesIn("blobs").size()));
            storage->put("blobs", key, copy == "wrong" ? std::string("{title: Not Gamma}") : kThirdText);
        }
        restorerFailDownloads(*storage, key, failing);
        _a.storage = storage;
        _a.restart();
        const std::string library = restoreLibraryDump(_a.device);
        const auto problem = _a.restoreProblem(_point);
        EXPECT_EQ(problem, c.problem) << _a.lastFailure;
        // Whatever came of it, no blob is kept under a wrong digest.
        const auto kept = _a.device.blobs->bytesOfHash(key);
        if (kept) EXPECT_EQ(*kept, kThirdText);
        if (!c.problem) {
            EXPECT_EQ(_a.device.read(), _pointView);
            EXPECT_EQ(storage->countCalls("list blobs"), 1u);
            // Back to today for the next case, the blob forgotten again.
            _a.restore(_a.list().front());
            // The restore above goes to the newest point, the before point just saved. The fetched
            // blob would stay in this folder and spare the next case its download.
            std::filesystem::remove_all(_a.device.dataFolder / "sync_blobs");
        } else {
            EXPECT_EQ(restoreLibraryDump(_a.device), library);
        }
        EXPECT_EQ(_a.device.read(), today);
        if (c.problem == Problem::missingFiles) {
            EXPECT_EQ(_a.lastFailure,
                      "SyncRestoreException(missingFiles: 1 file mancanti sullo storage: " + key + ")");
        }
    }
}

// The library read while looking for missing files stands for the write's
// own read only while nothing was written since: an edit made while a file
// downloads is written over like every other difference.
TEST_F(SyncRestorerTest, AnEditWhileAFileDownloadsIsWrittenOverByTheRestore) {
    yesterdayAndToday();
    forgetOldTexts();
    const std::string key = hashOfText(kThirdText);
    auto storage = std::make_shared<FakeSyncStorage>();
    storage->put("versions", _point.name(), pointBytes());
    storage->put("blobs", key, kThirdText);
    _a.storage = storage;
    _a.restart();
    int edits = 0;
    // Runs inside the restore, after the reading that found the file missing and before the write.
    // A plan made from that reading would see no difference in the setlist and the tag and leave
    // both edits in place; "Gig" and "Rock" return only if the library is read again.
    storage->onCall = [&](const std::string& call) {
        if (call != "download " + key) return;
        ++edits;
        // The point and today agree on these two rows.
        _a.device.exec("UPDATE setlists SET name = 'Gig, edited meanwhile' WHERE uuid = 'list-1'");
        _a.device.exec("UPDATE tags SET name = 'Pop' WHERE uuid = 'tag-1'");
    };
    _a.restore(_point);
    // Shows that the hook did run; with no edit made, the checks below would hold anyway.
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(_a.device.text("SELECT name FROM setlists WHERE uuid = 'list-1'"), "Gig");
    EXPECT_EQ(_a.device.text("SELECT name FROM tags WHERE uuid = 'tag-1'"), "Rock");
    EXPECT_EQ(_a.device.read(), _pointView);
    EXPECT_EQ(shadowView(), _pointView);
}

// Each problem from its cause; whichever it is, the library is as it was,
// and only a failure after the before point leaves that point behind.
TEST_F(SyncRestorerTest, EveryProblemComesFromItsCauseAndLeavesTheLibraryAsItWas) {
    struct Case {
        const char* name;
        std::function<SyncVersion(SyncRestorerTest&)> cause;
        Problem problem;
        // True for failures met once the before point is saved: a content type that cannot be
        // stored and a content file that cannot be found.
        bool beforePointWritten;
    };
    // Met in two ways: as a line in the first run's report and as the error of a failing create. A
    // report's failures are plain strings, so there the problem has to be told from the wording.
    const std::string permission = "create versions: permesso su Drive mancante o revocato [http:403]";
    const std::vector<Case> cases = {
        {"the first run's storage failure",
         [](auto& t) {
             t._a.nextReport.failures = {"list state: Drive: net:timeout", "other"};
             return t._point;
         },
         Problem::network, false},
        {"the first run's revoked permission",
         [&](auto& t) {
             t._a.nextReport.failures = {"list state: " + permission};
             return t._point;
         },
         Problem::permission, false},
        {"no run could take place without the grant",
         [](auto& t) {
             t._a.roundThrows = SyncRestoreException(Problem::permission, "non autorizzato");
             return t._point;
         },
         Problem::permission, false},
        {"the first run met a value this build cannot store",
         [](auto& t) {
             t._a.nextReport.unsupported = "tipo di contenuto 'midi'";
             return t._point;
         },
         Problem::unsupported, false},
        {"the first run met a newer format",
         [](auto& t) {
             t._a.nextReport.formatTooNew = true;
             return t._point;
         },
         Problem::formatTooNew, false},
        {"another device has this device's id",
         [](auto& t) {
             t._a.nextReport.deviceIdCollision = true;
             return t._point;
         },
         Problem::collision, false},
        {"the versions folder does not list",
         [](auto& t) {
             t._a.storage->failNext(Op::list, "list versions: Drive: 503", true, 1, "versions");
             return t._point;
         },
         Problem::network, false},
        {"the point is gone",
         [](auto& t) { return *SyncVersion::tryParse("2026-03-01-1200~dev-b~aaaaaaaaaaaa~1-0.json.gz"); },
         Problem::unreadable, false},
        {"the point is no gzip", [](auto& t) { return t.copyAs("not a gzip"); }, Problem::unreadable, false},
        {"the point is no state file", [](auto& t) { return t.copyAs(syncGzip("[1,2]")); }, Problem::unreadable,
         false},
        {"the point is of a newer format",
         [](auto& t) { return t.copyAs(syncGzip(R"({"format":2,"rows":[]})")); }, Problem::formatTooNew, false},
        {"the point holds a content type this build does not know",
         [](auto& t) {
             // One value of the real point is swapped for another of the same length, 15
             // characters, so the file stays valid JSON and fails on its content type alone. The
             // copies from the cases above bear the same name, as the clock stands still; none of
             // them reads, so this one is used.
             std::string text = syncGunzip(t.pointBytes());
             const auto at = text.find(R"("value":"text"})");
             EXPECT_NE(at, std::string::npos);
             text.replace(at, 15, R"("value":"midi"})");
             return t.copyAs(syncGzip(text));
         },
         Problem::unsupported, true},
        {"the before point cannot be written",
         [&](auto& t) {
             t._a.storage->failNext(Op::create, permission, false);
             return t._point;
         },
         Problem::permission, false},
        {"a content file is on no storage",
         [](auto& t) {
             // The effect outlasts this case, so it has to stay last: a later case that got as far
             // as the content files would miss the old text too.
             t.forgetOldTexts();
             return t._point;
         },
         Problem::missingFiles, true},
    };
    yesterdayAndToday();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the former case set before the next cause runs. The round count restarts
        // because it decides which run throws.
        _a.nextReport = {};
        _a.roundThrows.reset();
        _a.rounds = 0;
        const SyncVersion version = c.cause(*this);
        // Taken after the cause, since copyAs() adds a version file of its own that must not pass
        // for a before point.
        const std::string library = restoreLibraryDump(_a.device);
        const auto files = versionFiles();
        EXPECT_EQ(_a.restoreProblem(version), c.problem) << _a.lastFailure;
        EXPECT_EQ(restoreLibraryDump(_a.device), library);
        EXPECT_EQ(versionFiles(), files + (c.beforePointWritten ? 1 : 0));
        // A failed restore owes no full pass and leaves no row in sync_trigger_mute, whether it
        // stopped before or after saving the before point.
        EXPECT_FALSE(_a.device.localState().needsFull);
        EXPECT_EQ(_a.device.number("SELECT COUNT(*) FROM sync_trigger_mute"), 0);
    }
}

TEST_F(SyncRestorerTest, WithoutAShadowTheRestoreStopsBeforeWritingAnything) {
    yesterdayAndToday();
    RestoreDevice fresh("dev-c", _a.storage);
    fresh.device.song("song-9", "Omega");
    // With no cycle in its rounds this device never gets a shadow, although the storage it shares
    // with `_a` holds the point. The restore has to notice before it saves a before point, hence
    // no create at all.
    fresh.roundRunsCycle = false;
    const std::string library = restoreLibraryDump(fresh.device);
    _a.storage->clearCalls();
    EXPECT_EQ(fresh.restoreProblem(_point), Problem::notReady);
    EXPECT_EQ(fresh.lastFailure, "SyncRestoreException(notReady: nessuna ombra)");
    EXPECT_EQ(_a.storage->countCalls("create"), 0u);
    EXPECT_EQ(restoreLibraryDump(fresh.device), library);
}

// The first copy of the point's name that reads is used; when none reads,
// the last copy's problem is the restore's.
TEST_F(SyncRestorerTest, TheFirstReadableCopyOfAPointIsUsed) {
    struct Case {
        const char* name;
        std::vector<std::string> copies;  // "good", "garbage", "newer", "fails"
        std::optional<Problem> problem;
        // Shows where the search ends: "good, garbage" takes 1 download, because the second copy
        // is not touched once the first one reads.
        std::size_t downloads;
    };
    const std::vector<Case> cases = {
        {"a corrupt copy, then a good one", {"garbage", "good"}, std::nullopt, 2},
        {"a good copy, then a corrupt one", {"good", "garbage"}, std::nullopt, 1},
        {"a failing download, then a good copy", {"fails", "good"}, std::nullopt, 2},
        {"a newer copy, then a corrupt one", {"newer", "garbage"}, Problem::unreadable, 2},
        {"a corrupt copy, then a newer one", {"garbage", "newer"}, Problem::formatTooNew, 2},
        {"a corrupt copy, then a failing download", {"garbage", "fails"}, Problem::network, 2},
    };
    yesterdayAndToday();
    const std::string good = pointBytes();
    const LibrarySnapshot today = _a.device.read();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto storage = std::make_shared<FakeSyncStorage>();
        const std::string name = _point.name();
        std::set<int> failing;
        for (const auto& copy : c.copies) {
            if (copy == "fails") failing.insert(static_cast<int>(storage->filesIn("versions").size()));
            // A sound gzip around broken JSON, so this copy fails in decoding, not in unpacking.
            // "newer" fails on its format number and "fails" only on its download, as its bytes
            // are good.
            if (copy == "garbage") storage->put("versions", name, syncGzip("{\"format\":1,\"rows\":[{]}"));
            if (copy == "newer") storage->put("versions", name, syncGzip(R"({"format":7,"rows":[]})"));
            if (copy == "good" || copy == "fails") storage->put("versions", name, good);
        }
        restorerFailDownloads(*storage, name, failing);
        // No blob is put in this storage, yet good copies restore: forgetOldTexts() is not called
        // in this test, so the third song's old text is still on the device.
        _a.useStorage(storage);
        const std::string library = restoreLibraryDump(_a.device);
        EXPECT_EQ(_a.restoreProblem(_point), c.problem) << _a.lastFailure;
        EXPECT_EQ(storage->countCalls("download " + name), c.downloads);
        if (!c.problem) {
            EXPECT_EQ(_a.device.read(), _pointView);
            _a.restore(_a.list().front());  // back to today for the next case
        }
        if (c.problem) EXPECT_EQ(restoreLibraryDump(_a.device), library);
        EXPECT_EQ(_a.device.read(), today);
    }
}

TEST_F(SyncRestorerTest, TheSongChoicesMarkWhatIsGoneAndWhatWouldChange) {
    yesterdayAndToday();
    // Lists the point's songs, not the library's: song-4 is absent and the first title is "Alpha",
    // not "Alpha 2". The third song's title is the same on both sides; it differs by its score's
    // text, so more than the song row is compared.
    const auto choices = test::restoreAwait(_a.points->versionSongs(_point));
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].uuid, "song-1");
    EXPECT_EQ(choices[0].title, "Alpha");
    EXPECT_FALSE(choices[0].missingNow);
    EXPECT_TRUE(choices[0].differs);
    EXPECT_EQ(choices[1].uuid, "song-2");
    EXPECT_TRUE(choices[1].missingNow);
    EXPECT_EQ(choices[2].uuid, "song-3");
    EXPECT_TRUE(choices[2].differs);
    EXPECT_EQ(_a.rounds, 0);

    // A failed listing must reach the caller as an exception with its problem, not as an empty
    // list of songs.
    _a.storage->failNext(Op::list, "list versions: permesso su Drive mancante o revocato", false);
    try {
        test::restoreAwait(_a.points->versionSongs(_point));
        ADD_FAILURE() << "no failure";
    } catch (const SyncRestoreException& failure) {
        EXPECT_EQ(failure.problem(), Problem::permission);
    }
}

}  // namespace
}  // namespace bramet
