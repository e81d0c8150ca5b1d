// The daily restore point and the listing of points, on a real library and
// an in-memory storage with a fixed clock in a daylight-saving zone: when a
// point is written (once a day, never for an empty library, not again for
// an unchanged library, a before-restore point not counting as the day's),
// what it holds, which old points go, the report lines of each storage
// failure, and the listing's one entry per name.

#include "features/sync/data/sync_restore_points.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

#include "features/sync/data/sync_restore_test_support.hpp"
#include "features/sync/domain/sync_time_text.hpp"
#include "support/log_capture.hpp"

namespace bramet {
namespace {

using test::FakeSyncStorage;
using test::kRestoreDayMs;
using test::kRestoreNoon;
using test::RestoreDevice;
using Op = FakeSyncStorage::Op;

// Builds one device at noon in Rome, on a storage of its own, for the tests to fill with a library
// and with points named as if dev-b had written them. A test then calls _a.daily() and judges it
// by the report, by the storage's recorded calls and by the day kept as checked. The members are
// public because the case tables hold lambdas that reach them through a plain fixture reference,
// which protected members would refuse.
class SyncRestorePointsTest : public ::testing::Test {
public:
    // Declared before the device, so the zone is set before any point is built and is put back
    // after the device is gone. File names and day limits are in local time and depend on it.
    test::ScopedTimeZone _zone{"Europe/Rome"};
    RestoreDevice _a{"dev-a"};

    // The closing run matters: the shadow, which the point and its hash come from, takes up the
    // songs in that local pass. The counts in the point's name are then 2-0.
    void twoSongs() {
        const auto s1 = _a.device.song("song-1", "Alpha");
        _a.device.textScore("score-1", s1, "{title: Alpha}");
        _a.device.song("song-2", "Beta");
        _a.device.run();
    }
    // A point of another device, `days` before now, at the same time of day.
    RemoteFile putPoint(int days, const std::string& hash, bool beforeRestore = false, int songs = 1) {
        // Steps of 24 hours keep the local time of day because the largest age used here, 51 days,
        // lands in January, still in winter time like March 10.
        const auto at = DateTime::fromMillisecondsSinceEpoch(_a.device.now - days * kRestoreDayMs, false);
        // The body is a lone x and no gzipped state, so a daily run over these files has to decide
        // from their names.
        return _a.storage->put("versions", SyncVersion::fileName(at, "dev-b", hash, songs, 0, beforeRestore), "x");
    }
    // Hashes the shadow and not the library tables, so an edit shows here after the next device
    // run, not before.
    std::string currentHash() { return SyncVersion::hashOfView(plainView(_a.device.shadow(), brametSyncSchema())); }
    std::size_t creates() { return _a.storage->countCalls("create versions"); }
};

TEST_F(SyncRestorePointsTest, WritesTheShadowWithThisDevicesInfoAndNoForgottenMapUnderTheDaysName) {
    twoSongs();
    const auto report = _a.daily();
    ASSERT_TRUE(report.version);
    EXPECT_TRUE(report.failures.empty());
    // yyyy-MM-dd-HHmm in local time, the node, the view hash, songs-setlists.
    EXPECT_EQ(*report.version, "2026-03-10-1200~dev-a~" + currentHash() + "~2-0.json.gz");

    const auto files = _a.storage->filesIn("versions");
    ASSERT_EQ(files.size(), 1u);
    // Decoding the stored bytes proves that the file can be read back, not just that it was named
    // well.
    const auto decoded = SyncStateCodec::decodeWithDevice(syncGunzip(files[0].bytes));
    EXPECT_EQ(decoded.state, _a.device.shadow());
    EXPECT_EQ(decoded.device, _a.deviceInfo);
    EXPECT_TRUE(decoded.forgotten.empty());
    EXPECT_EQ(_a.points->checkedDay(), std::optional<std::string>("2026-03-10"));
}

// Whether the day's point is written, from what the folder holds.
TEST_F(SyncRestorePointsTest, APointIsWrittenUnlessTodayHasOneOrTheNewestHoldsThisLibrary) {
    struct Case {
        const char* name;
        std::function<void(SyncRestorePointsTest&)> existing;
        bool written;
    };
    const std::vector<Case> cases = {
        {"empty folder", [](auto&) {}, true},
        {"a point of today of another library", [](auto& t) { t.putPoint(0, "aaaaaaaaaaaa"); }, false},
        {"only a before-restore point of today", [](auto& t) { t.putPoint(0, "aaaaaaaaaaaa", true); }, true},
        {"yesterday's point of another library", [](auto& t) { t.putPoint(1, "aaaaaaaaaaaa"); }, true},
        {"yesterday's point of this library", [](auto& t) { t.putPoint(1, t.currentHash()); }, false},
        {"the newest, a before-restore point, holds this library",
         [](auto& t) {
             // The before-restore flag keeps a point from counting as the day's, but its hash
             // still counts: the newest point, one day old, already holds this library, so a new
             // one would be a copy.
             t.putPoint(3, "aaaaaaaaaaaa");
             t.putPoint(1, t.currentHash(), true);
         },
         false},
        {"an older point holds this library, the newest not",
         [](auto& t) {
             // The comparison is with the newest point alone. A library that has gone back to an
             // older state differs from yesterday's point and gets a new one.
             t.putPoint(3, t.currentHash());
             t.putPoint(1, "aaaaaaaaaaaa");
         },
         true},
        {"a file that is no point's name", [](auto& t) { t._a.storage->put("versions", "notes.txt", "x"); }, true},
    };
    twoSongs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The storage is replaced before restart(), since restart() hands the current storage to
        // the new restore points. The restart also drops the checked day, without which later
        // cases would list nothing.
        _a.storage = std::make_shared<FakeSyncStorage>();  // a folder of its own per case
        _a.restart();
        c.existing(*this);
        const auto report = _a.daily();
        EXPECT_EQ(report.version.has_value(), c.written);
        EXPECT_EQ(creates(), c.written ? 1u : 0u);
        EXPECT_TRUE(report.failures.empty());
        // Checked either way: the next run today lists nothing.
        EXPECT_EQ(_a.points->checkedDay(), std::optional<std::string>("2026-03-10"));
    }
}

TEST_F(SyncRestorePointsTest, ASecondRunTheSameDayListsNothingAndAfterARestartTheListingShowsTodaysPoint) {
    twoSongs();
    ASSERT_TRUE(_a.daily().version);
    // The library now differs from the morning's point, so the runs below write nothing because of
    // the day, not because of an equal hash.
    _a.device.song("song-3", "Gamma");
    _a.device.run();

    _a.storage->clearCalls();
    _a.device.now += 3 * 3'600'000;  // 15:00, same day
    EXPECT_FALSE(_a.daily().version);
    EXPECT_TRUE(_a.storage->calls().empty());

    _a.restart();
    EXPECT_FALSE(_a.daily().version);
    // The checked day lives in memory and is gone after the restart, so the folder is listed
    // again. Today's point found there stops a second one.
    EXPECT_EQ(_a.storage->calls(), std::vector<std::string>{"list versions"});

    // After local midnight the changed library gets its point.
    _a.device.now = kRestoreNoon + 12 * 3'600'000;  // 00:00 of the 11th in Rome
    // In UTC it is still 23:00 of the 10th, so a point dated the 11th shows that the day is the
    // local one.
    const auto next = _a.daily();
    ASSERT_TRUE(next.version);
    EXPECT_EQ(next.version->substr(0, 16), "2026-03-11-0000~");
}

TEST_F(SyncRestorePointsTest, AnEmptyLibraryGetsNoPointAndStaysUncheckedUntilItHasASong) {
    _a.device.run();
    const auto report = _a.daily();
    EXPECT_FALSE(report.version);
    EXPECT_TRUE(_a.storage->calls().empty());
    // Leaving the day unchecked lets the run below, at the same hour, write a point once there is
    // something to keep.
    EXPECT_EQ(_a.points->checkedDay(), std::nullopt);

    // A setlist alone is a library worth a point.
    _a.device.setlist("list-1", "Gig");
    _a.device.run();
    const auto later = _a.daily();
    ASSERT_TRUE(later.version);
    EXPECT_NE(later.version->find("~0-1.json.gz"), std::string::npos);
}

TEST_F(SyncRestorePointsTest, AnUnchangedLibraryOnANewDayWritesNoPointButTheDayIsChecked) {
    twoSongs();
    ASSERT_TRUE(_a.daily().version);
    _a.device.now += kRestoreDayMs;
    _a.storage->clearCalls();
    // The newest point is yesterday's with the same hash: one listing, no upload. The day is then
    // checked, so the second run does not even list.
    EXPECT_FALSE(_a.daily().version);
    EXPECT_EQ(_a.storage->calls(), std::vector<std::string>{"list versions"});
    _a.storage->clearCalls();
    EXPECT_FALSE(_a.daily().version);
    EXPECT_TRUE(_a.storage->calls().empty());
}

// Beyond the ten newest, points 30 or more calendar days old go; a point
// written in the same run counts among the ten.
TEST_F(SyncRestorePointsTest, OnlyPointsBeyondTheTenNewestAndOlderThanTwentyNineDaysAreDeleted) {
    // Ages run from newest to oldest. With {1..9, 30} the new point and the nine recent ones fill
    // the ten, and the 30-day-old one at index 9 goes; at 29 days it would stay, though it is the
    // eleventh.
    struct Case {
        const char* name;
        std::vector<int> ages;     // days before today; 0: today's point is there
        std::vector<int> deleted;  // indexes into ages
    };
    const std::vector<Case> cases = {
        {"12 points with today's, the two oldest 31 days old", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 31, 31}, {10, 11}},
        {"11 points and the new one, the two oldest 31 days old", {1, 2, 3, 4, 5, 6, 7, 8, 9, 31, 31}, {9, 10}},
        {"10 points, however old", {0, 40, 41, 42, 43, 44, 45, 46, 47, 48}, {}},
        {"10 old points and the new one", {40, 41, 42, 43, 44, 45, 46, 47, 48, 49}, {9}},
        {"29 days old is kept", {1, 2, 3, 4, 5, 6, 7, 8, 9, 29}, {}},
        {"30 days old goes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 30}, {9}},
    };
    twoSongs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _a.storage = std::make_shared<FakeSyncStorage>();
        _a.restart();
        std::vector<RemoteFile> put;
        int n = 0;
        // The counter gives each point a hash of its own; without it the two points 31 days old
        // would share one name and count as a single entry.
        for (int age : c.ages) put.push_back(putPoint(age, fmt::format("{:012d}", ++n)));
        const auto report = _a.daily();
        // Today's point, age 0, stops the upload but not the pruning: the first case writes
        // nothing and still deletes two.
        EXPECT_EQ(report.version.has_value(), c.ages.front() != 0);
        EXPECT_TRUE(report.failures.empty());
        std::vector<std::string> expected;
        for (int i : c.deleted) expected.push_back(put[i].name);
        std::vector<std::string> deleted;
        for (const auto& call : _a.storage->calls()) {
            if (call.rfind("delete ", 0) == 0) deleted.push_back(call.substr(7));
        }
        // Sorted on both sides, so the order of the deletions is left open.
        std::sort(expected.begin(), expected.end());
        std::sort(deleted.begin(), deleted.end());
        EXPECT_EQ(deleted, expected);
    }
}

TEST_F(SyncRestorePointsTest, EveryFileOfAnExpiredNameIsDeletedAndAFailedDeleteGoesOnWithTheNext) {
    twoSongs();
    // With the new point these make eleven recent ones. The one 10 days old falls outside the ten
    // but is too young to go, so the names aged 40 and 41 are the expired ones.
    for (int age = 1; age <= 10; ++age) putPoint(age, fmt::format("{:012d}", age));
    const auto twice = putPoint(40, "bbbbbbbbbbbb");
    _a.storage->put("versions", twice.name, "x");
    const auto other = putPoint(41, "cccccccccccc");
    _a.storage->failNext(Op::remove, "Drive: 500", true, 1, twice.name);

    const auto report = _a.daily();
    EXPECT_EQ(report.failures, std::vector<std::string>{"delete version " + twice.name + ": Drive: 500"});
    // Two files share the name. The first delete fails and is still counted, the second works, so
    // one copy stays behind for a later run.
    EXPECT_EQ(_a.storage->countCalls("delete " + twice.name), 2u);
    EXPECT_EQ(_a.storage->countCalls("delete " + other.name), 1u);
    const auto left = _a.versionNames();
    EXPECT_EQ(std::count(left.begin(), left.end(), twice.name), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), other.name), 0);
}

TEST_F(SyncRestorePointsTest, AFailedListingOrUploadIsAReportLineAndLeavesTheDayForTheNextRun) {
    struct Case {
        Op op;
        std::string line;
    };
    twoSongs();
    // Ages 41 to 51, so there are points ready to be pruned and the zero deletes below mean that
    // pruning was held back.
    for (int age = 1; age <= 11; ++age) putPoint(age + 40, fmt::format("{:012d}", age));
    const std::string name = "2026-03-10-1200~dev-a~" + currentHash() + "~2-0.json.gz";
    const std::vector<Case> cases = {
        {Op::list, "list versions: Drive: offline"},
        {Op::create, "create version " + name + ": Drive: offline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        _a.storage->clearCalls();
        _a.storage->failNext(c.op, "Drive: offline", true);
        const auto report = _a.daily();
        EXPECT_EQ(report.failures, std::vector<std::string>{c.line});
        EXPECT_FALSE(report.version);
        EXPECT_EQ(_a.points->checkedDay(), std::nullopt);
        // Nothing pruned in a run that wrote no point.
        EXPECT_EQ(_a.storage->countCalls("delete "), 0u);
    }
    // The scripted failures are used up and the clock has not moved, so the same name goes up now.
    // The new point and ages 41 to 49 make ten; 50 and 51 are deleted.
    const auto report = _a.daily();
    EXPECT_EQ(report.version, std::optional<std::string>(name));
    EXPECT_EQ(_a.storage->countCalls("delete "), 2u);
}

TEST_F(SyncRestorePointsTest, TheListingHasOneEntryPerNameNewestFirstAndNoneWhenTheStorageFails) {
    const auto older = putPoint(2, "aaaaaaaaaaaa");
    const auto newer = putPoint(1, "bbbbbbbbbbbb", true);
    // A second file under the same name, with other content, must not add an entry.
    _a.storage->put("versions", older.name, "y");
    _a.storage->put("versions", "2026-02-30-1200~dev-b~aaaaaaaaaaaa~1-0.json.gz", "x");  // no such day
    const auto listed = _a.list();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name(), newer.name);
    EXPECT_TRUE(listed[0].beforeRestore());
    EXPECT_EQ(listed[1].name(), older.name);

    test::LogCapture log;
    _a.storage->failNext(Op::list, "Drive: 503", true);
    // Awaited directly because _a.list() expects a value. A failed listing gives nullopt, which a
    // caller can tell from an empty folder.
    EXPECT_EQ(test::restoreAwait(_a.points->listVersions()), std::nullopt);
    const auto lines = log.linesTagged("Sync");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Sync: elenco delle versioni non riuscito: Drive: 503"), lines.end());
}

}  // namespace
}  // namespace bramet
