// Restore points through bramet-sync-device processes and bramet-fake-google,
// as a person tries them: the morning's point listed with --versions and
// brought back with --restore after three songs were deleted, on both
// devices after their next runs, and undone; and a restore SIGKILLed while
// the stand-in holds its before-restore upload or at moments while it
// writes, after which the library is the old or the restored one, whole,
// and the next runs bring both devices together.

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "features/sync/domain/sync_version.hpp"
#include "support/test_paths.hpp"
#include "sync_device_process.hpp"

namespace bramet::test {
namespace {

using namespace std::chrono_literals;

const std::multiset<std::string> kRestoreMorning{"Alpha", "Beta", "Delta", "Gamma"};
const std::multiset<std::string> kRestoreAfterDeletion{"Alpha"};

std::filesystem::path restoreDatabaseOf(const SyncDeviceWorld& world, const std::string& device) {
    return world.folderOf(device) / "bramet.sqlite";
}

// Collects what follows "version: " up to the end of each such line; the 9 is that prefix's
// length. The closing "versions: 2" line does not match, since its colon comes after an "s". A
// last line without a line break is taken whole, and the search then ends.
std::vector<std::string> restoreVersionLines(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while ((at = out.find("version: ", at)) != std::string::npos) {
        const auto end = out.find('\n', at);
        lines.push_back(out.substr(at + 9, end - at - 9));
        at = end;
    }
    return lines;
}

// Takes the text between the first occurrence of the prefix and the end of that line: "before:
// X\n" gives "X". A missing prefix gives an empty string, so a comparison with an expected name
// fails instead of throwing.
std::string restoreValueAfter(const std::string& out, const std::string& prefix) {
    const auto at = out.find(prefix);
    if (at == std::string::npos) return {};
    return out.substr(at + prefix.size(), out.find('\n', at) - at - prefix.size());
}

// Builds the command line itself because world.start takes edits and no further options. The
// holder owns the process; the returned pointer is good only while the holder keeps it.
SyncDeviceProcess* restoreStart(SyncDeviceWorld& world, const std::string& device, const std::string& name,
                                std::unique_ptr<SyncDeviceProcess>& holder) {
    holder = std::make_unique<SyncDeviceProcess>(
        std::vector<std::string>{"--data", world.folderOf(device).string(), "--name", device, "--restore", name},
        std::map<std::string, std::string>{{"BRAMET_GOOGLE_BASE_URL", world.google.baseUrl},
                                           {"BRAMET_SYNC_REFRESH_TOKEN", world.refreshToken}});
    return holder.get();
}

// Two devices on the morning's four songs; then three deleted on one, both
// synced. Gives the morning's point as --versions lists it.
std::string restoreMorningThenDeletion(SyncDeviceWorld& world) {
    const auto a = world.run("a", {"add-song Alpha | A band", "add-song Beta | B band", "add-song Gamma | G band",
                                   "add-song Delta | D band", "add-setlist Gig", "setlist-add Gig | Alpha"});
    // These checks are EXPECT and not ASSERT because gtest's ASSERT macros return without a value,
    // which does not compile in a function that returns a string.
    EXPECT_EQ(a.status, 0) << a.out << a.err;
    EXPECT_EQ(world.run("b", {}).status, 0);
    EXPECT_EQ(world.run("a", {"delete-song Beta", "delete-song Gamma", "delete-song Delta"}).status, 0);
    EXPECT_EQ(world.run("b", {}).status, 0);
    // Alpha alone on "b" shows that the deletions made on "a" have travelled, so a later restore
    // has something to bring back on both devices.
    EXPECT_EQ(syncDeviceLiveTitles(restoreDatabaseOf(world, "b")), kRestoreAfterDeletion);

    const auto listed = world.run("b", {}, {"--versions"});
    EXPECT_EQ(listed.status, 0) << listed.out << listed.err;
    // One point a day: a second one only when the runs crossed midnight.
    const auto lines = restoreVersionLines(listed.out);
    EXPECT_GE(lines.size(), 1u) << listed.out;
    EXPECT_LE(lines.size(), 2u) << listed.out;
    EXPECT_EQ(restoreValueAfter(listed.out, "versions: "), std::to_string(lines.size()));
    for (const auto& line : lines) {
        // The closing parenthesis is part of the match, so a before-restore point, whose text goes
        // on with ", before a restore", is passed over. Cutting at the first space leaves the bare
        // name that --restore expects.
        if (line.find(" (4 songs, 1 setlists)") != std::string::npos) return line.substr(0, line.find(' '));
    }
    // The failure is recorded but does not stop the test; callers must check for the empty name
    // before they use it.
    ADD_FAILURE() << "no point of the morning's four songs: " << listed.out;
    return {};
}

TEST(SyncDeviceRestoreTest, TheMorningsPointComesBackOnBothDevicesAndTheRestoreIsUndone) {
    TempDir dir;
    SyncDeviceWorld world(dir.path());
    const std::string morning = restoreMorningThenDeletion(world);
    ASSERT_FALSE(morning.empty());

    const auto restored = world.run("a", {}, {"--restore", morning});
    ASSERT_EQ(restored.status, 0) << restored.out << restored.err;
    EXPECT_EQ(restoreValueAfter(restored.out, "restored: "), morning);
    const std::string before = restoreValueAfter(restored.out, "before: ");
    // The name alone carries the kind and the counts. One song is expected because only Alpha was
    // live when the restore began.
    const auto beforePoint = SyncVersion::tryParse(before);
    ASSERT_TRUE(beforePoint) << restored.out;
    EXPECT_TRUE(beforePoint->beforeRestore());
    EXPECT_EQ(beforePoint->songs(), 1);
    // Checked before settle: the restoring device must have the four songs from its own run,
    // without help from the other.
    EXPECT_EQ(syncDeviceLiveTitles(restoreDatabaseOf(world, "a")), kRestoreMorning);

    // "b" goes first here, since it is the one that still has to fetch what "a" restored.
    auto digests = world.settle({"b", "a"});
    EXPECT_EQ(digests["a"], digests["b"]);
    EXPECT_EQ(syncDeviceLiveTitles(restoreDatabaseOf(world, "b")), kRestoreMorning);
    const auto listed = world.run("b", {}, {"--versions"});
    EXPECT_NE(listed.out.find("version: " + before + " (1 songs, 1 setlists, before a restore)"), std::string::npos)
        << listed.out;

    // Undo from the other device.
    const auto undone = world.run("b", {}, {"--restore", before});
    ASSERT_EQ(undone.status, 0) << undone.out << undone.err;
    digests = world.settle({"a", "b"});
    EXPECT_EQ(digests["a"], digests["b"]);
    for (const std::string device : {"a", "b"}) {
        EXPECT_EQ(syncDeviceLiveTitles(restoreDatabaseOf(world, device)), kRestoreAfterDeletion) << device;
        // The setlist was never deleted, so one live setlist must remain through both the restore
        // and its undo.
        EXPECT_EQ(syncDeviceQuery(restoreDatabaseOf(world, device),
                                  "SELECT COUNT(*) FROM setlists WHERE deleted_at IS NULL"),
                  std::vector<std::string>{"1"});
    }

    // Two chosen songs alone, by their uuids.
    const auto uuids = syncDeviceQuery(restoreDatabaseOf(world, "a"),
                                       "SELECT uuid FROM songs WHERE title IN ('Beta', 'Gamma') ORDER BY title");
    // The query does not filter on deleted_at, so it finds the deleted songs' rows. Exactly two
    // also means that restoring and undoing left no second row for either title.
    ASSERT_EQ(uuids.size(), 2u);
    // Delta is in the same point but is not named, so it must stay deleted while Beta and Gamma
    // return.
    const auto partial = world.run("a", {}, {"--restore", morning, "--songs", uuids[0], uuids[1]});
    ASSERT_EQ(partial.status, 0) << partial.out << partial.err;
    world.settle({"b", "a"});
    for (const std::string device : {"a", "b"}) {
        EXPECT_EQ(syncDeviceLiveTitles(restoreDatabaseOf(world, device)),
                  (std::multiset<std::string>{"Alpha", "Beta", "Gamma"}))
            << device;
    }
}

TEST(SyncDeviceRestoreTest, ANameThatIsNoPointAndAPointThatIsGoneAreRefused) {
    TempDir dir;
    SyncDeviceWorld world(dir.path());
    ASSERT_EQ(world.run("a", {"add-song Alpha | A band"}).status, 0);
    const auto wrong = world.run("a", {}, {"--restore", "yesterday"});
    EXPECT_EQ(wrong.status, 1) << wrong.err;
    // This name is well formed, so it gets past the command-line check that stops "yesterday" with
    // status 1. It fails later, when the point itself is wanted, and that gives status 2.
    const auto gone = world.run("a", {}, {"--restore", "2026-01-01-0900~x~aaaaaaaaaaaa~1-0.json.gz"});
    EXPECT_EQ(gone.status, 2);
    EXPECT_NE(gone.err.find("restore failed: SyncRestoreException(unreadable: versione "), std::string::npos)
        << gone.err;
    EXPECT_EQ(syncDeviceLiveTitles(restoreDatabaseOf(world, "a")), (std::multiset<std::string>{"Alpha"}));
}

TEST(SyncDeviceRestoreTest, KilledWhileTheBeforePointIsHeldTheLibraryIsTheOldOneAndTheDevicesConverge) {
    TempDir dir;
    SyncDeviceWorld world(dir.path());
    const std::string morning = restoreMorningThenDeletion(world);
    ASSERT_FALSE(morning.empty());

    // The match narrows the hold to the before-restore upload, so the sync run that a restore
    // makes first can pass.
    world.fault(R"({"kind":"uploadStart","fault":"hold","match":"~r.json.gz"})");
    std::unique_ptr<SyncDeviceProcess> holder;
    auto* killed = restoreStart(world, "a", morning, holder);
    const auto until = std::chrono::steady_clock::now() + 30s;
    // Ends when the process is gone, a request is held or 30 seconds have passed; the check on
    // held() below tells the wanted case from the other two.
    while (killed->running() && world.held() == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(world.held(), 1) << "the before-restore upload never came";
    killed->kill();
    EXPECT_EQ(killed->finish().status, -1);
    world.release();

    const auto database = restoreDatabaseOf(world, "a");
    // Read before any further run, so this is what the killed process itself left on disk.
    EXPECT_EQ(syncDeviceIntegrity(database), "ok");
    EXPECT_EQ(syncDeviceLiveTitles(database), kRestoreAfterDeletion);
    const auto digests = world.settle({"a", "b"});
    EXPECT_EQ(digests.at("a"), digests.at("b"));
    EXPECT_EQ(syncDeviceLiveTitles(restoreDatabaseOf(world, "b")), kRestoreAfterDeletion);
}

TEST(SyncDeviceRestoreTest, KilledWhileItWritesTheLibraryIsTheOldOrTheRestoredOneAndTheDevicesConverge) {
    TempDir dir;
    SyncDeviceWorld world(dir.path());
    const std::string morning = restoreMorningThenDeletion(world);
    ASSERT_FALSE(morning.empty());
    // A fixed seed gives the same sequence of delays in each run of the test; where a kill lands
    // still depends on the machine's speed.
    std::mt19937 random(20261220);
    int cut = 0;
    // Each attempt starts from the library the last one left, with no settling in between, so a
    // restore may also begin on a library that is already restored.
    for (int attempt = 0; attempt < 4; ++attempt) {
        SCOPED_TRACE(attempt);
        std::unique_ptr<SyncDeviceProcess> holder;
        auto* killed = restoreStart(world, "a", morning, holder);
        // The kill lands after the library is opened, somewhere in the
        // restore's steps: before, during or after its write.
        ASSERT_TRUE(killed->waitForLine("edits: "));
        // Between 100 and 599 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 500));
        killed->kill();
        // A quick restore may finish before its kill, so only runs that really died are counted,
        // and at least one is required at the end.
        if (killed->finish().status == -1) ++cut;
        if (world.held() > 0) world.release();
        const auto database = restoreDatabaseOf(world, "a");
        EXPECT_EQ(syncDeviceIntegrity(database), "ok");
        const auto titles = syncDeviceLiveTitles(database);
        // Two or three titles would mean a restore written in part.
        EXPECT_TRUE(titles == kRestoreAfterDeletion || titles == kRestoreMorning) << titles.size();
    }
    EXPECT_GT(cut, 0) << "every restore ended before its kill";
    const auto digests = world.settle({"a", "b"});
    EXPECT_EQ(digests.at("a"), digests.at("b"));
    // Which of the two libraries wins depends on where the kills fell, so the devices are compared
    // with each other and not with a fixed set.
    EXPECT_EQ(syncDeviceLiveTitles(restoreDatabaseOf(world, "a")),
              syncDeviceLiveTitles(restoreDatabaseOf(world, "b")));
}

}  // namespace
}  // namespace bramet::test
