// Three to five devices, each with its own data folder, library, blob folder
// and sync service, editing one library and syncing through the stand-in
// Google over real HTTP in random interleavings (fixed seeds), with wall
// clocks hours apart and one more than a day ahead. When the edits stop and
// every device has synced until nothing changes, all libraries are equal to
// each other and to the plain view of the merge of all final states; no
// song that nobody deleted is lost; two edits of one version made at once
// both survive; per-device columns keep their values; every database passes
// its integrity check. The fault variant runs the same with scripted server
// errors, rate limits, dropped and cut connections, answers slower than the
// time limit, and a revoked sign-in.
//
// BRAMET_SYNC_SIM_SEEDS=n runs n seeds of each variant (long mode); the
// default runs a few fixed ones.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "features/sync/data/sync_service_test_support.hpp"
#include "features/sync/domain/plain_view.hpp"
#include "features/sync/domain/sync_merge.hpp"
#include "features/sync/domain/sync_schema.hpp"
#include "fake_google.hpp"
#include "support/drive_sync_test_storage.hpp"
#include "support/main_loop_timer_source.hpp"

namespace bramet {
namespace {

using test::ServiceDevice;
using namespace std::chrono_literals;

// Drives a group of devices from one seeded generator: shared starting data, random edits and
// runs, settling, scripted conflicts, more random steps and a final comparison. Each run goes
// through sync(), which moves that device's clock on and keeps its report; converge() reads those
// reports to see whether a round still changed something. The editing steps also record which
// songs may or may not be gone, and check() holds the settled libraries against these sets. The
// two tests at the end repeat this for each seed, without and with scripted faults.
constexpr std::int64_t kSimHour = 3'600'000;
// Device 1 runs more than a day ahead: its stamps are not adopted by the others.
const std::vector<std::int64_t> kSimSkews = {0, 25 * kSimHour, 3 * kSimHour, -5 * kSimHour, kSimHour};

// Gives UTC text with milliseconds, the form the stamp columns hold: 1500 becomes
// 1970-01-01T00:00:01.500Z. The fixed width makes text order equal time order. It expects times
// from 1970 on, since a negative remainder would break the last field.
std::string simIso(std::int64_t millis) {
    const auto seconds = millis / 1000;
    char out[40];
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis % 1000));
    return out;
}

// One seed's whole world, meant for a single call of run(). The storages call back into this
// object for the token, so it must stay where it was built for as long as the devices live.
class SyncSimulation {
public:
    SyncSimulation(unsigned seed, bool faults) : _rng(seed), _faults(faults) {
        _token = _google.issueAccessToken();
        // Gives 3, 4 or 5. The scripted meetings need a third device, and kSimSkews has five
        // entries, so a higher count needs another skew.
        const int count = 3 + static_cast<int>(_rng() % 3);
        for (int i = 0; i < count; ++i) {
            // The token is asked for through the callback, so flipping _revoked acts on all
            // devices at once without rebuilding their storage. The short limit in the fault
            // variant is there to be exceeded by the slow answers of scriptFault().
            auto storage = test::driveSyncTestStorage(
                _google.baseUrl(), [this] { return _revoked ? std::string("revoked") : _token; },
                faults ? std::chrono::milliseconds(1500) : std::chrono::milliseconds(30'000));
            auto device = std::make_unique<ServiceDevice>("device-" + std::to_string(i), storage, _timers,
                                                          SyncBlobTransfer::JobPost{});
            // All clocks share one base and differ by their skew, so device 3 starts five hours
            // behind it. Later ticks only add time, each to one device, so the distances drift.
            device->now = test::kCycleStartMillis + kSimSkews[static_cast<std::size_t>(i)];
            device->deviceInfo = SyncDeviceInfo("Device " + std::to_string(i), SyncDeviceKind::computer);
            _devices.push_back(std::move(device));
        }
    }

    // The order matters. The scripted meetings need rows that every device already has, hence the
    // first settling; the revoked run leaves an edit that has not been uploaded, which the last
    // settling must carry to the others; and check() compares libraries that are only equal once
    // settled.
    void run() {
        setUp();
        randomSteps(30);
        converge();
        scriptedMeetings();
        randomSteps(30);
        if (_faults) revokedSignIn();
        converge();
        check();
    }

private:
    ServiceDevice& at(std::size_t i) { return *_devices.at(i); }
    std::size_t pick() { return _rng() % _devices.size(); }
    // Adds between 1 second and just under 121 seconds, so a device's own clock never stands still
    // or goes back between two steps.
    void tick(ServiceDevice& d) { d.now += 1000 + static_cast<std::int64_t>(_rng() % 120'000); }

    // The score's uuid is the song's plus "-score". Later steps build score ids from song ids by
    // this rule, as with "conflict-score".
    std::int64_t addSong(ServiceDevice& d, const std::string& uuid, const std::string& title, const std::string& text) {
        const auto song = d.song(uuid, title);
        d.textScore(uuid + "-score", song, text);
        return song;
    }

    void setUp() {
        // The same song on two devices before they first meet: one after the first link.
        addSong(at(0), "same-0", "Same song", "{title: Same song}");
        addSong(at(1), "same-1", "Same song", "{title: Same song}");
        // The song whose version two devices edit at once later, and a set list.
        addSong(at(0), "conflict", "Conflict", "{title: Conflict}");
        for (int i = 0; i < 3; ++i) addSong(at(0), "base-" + std::to_string(i), "Base " + std::to_string(i), "{title: Base " + std::to_string(i) + "}");
        const auto list = at(0).setlist("list-1", "Gig");
        for (int i = 0; i < 3; ++i) {
            // Items point to the score's local row id, which is looked up by uuid on this device.
            at(0).item("item-" + std::to_string(i), list, at(0).idOf("scores", "base-" + std::to_string(i) + "-score"), i);
        }
        // These two names, and the two folder names below, are the ones the random renames play
        // with.
        at(0).tag("tag-rock", "Rock");
        at(0).tag("tag-jazz", "Jazz");
        at(0).exec("INSERT INTO setlist_tags (uuid, name, sort_order, created_at) VALUES ('folder-a', 'Spring', 0, "
                   "'2025-01-01T00:00:00.000Z'), ('folder-b', 'Summer', 1, '2025-01-01T00:00:00.000Z')");
        // same-0 and same-1 are left out because only one of the two is meant to remain. None of
        // these ids starts with "r-", so the random deletions cannot pick them.
        for (const auto& uuid : {"conflict", "base-0", "base-1", "base-2"}) _neverDeleted.insert(uuid);
    }

    void sync(ServiceDevice& d, bool faultsAllowed) {
        // About one run in three gets a fault. The draw is made only in the fault variant, so the
        // same seed gives different steps in the two variants.
        if (faultsAllowed && _faults && _rng() % 3 == 0) scriptFault();
        tick(d);
        const SyncReport report = d.sync();
        // Only the latest report of each device is kept, which is what converge() needs right
        // after the call.
        _lastReports[d.name] = report;
        if (!report.failures.empty()) ++_failedRuns;
        // In the fault variant failure lines are expected and only counted. An unsupported value
        // or an id collision is an error in both variants.
        if (!_faults) {
            EXPECT_TRUE(report.failures.empty()) << d.name << ": " << report.toString();
        }
        EXPECT_FALSE(report.unsupported) << report.toString();
        EXPECT_FALSE(report.deviceIdCollision) << report.toString();
        ++_syncs;
    }

    void scriptFault() {
        using fake::FakeFault;
        using fake::FakeRequestKind;
        // Each entry ties a fault to one kind of request. The draw is even over nine entries,
        // three of them for media, so downloads are hit most often.
        std::vector<fake::FakeFaultScript> menu = {
            {FakeRequestKind::media, FakeFault::serverError},
            {FakeRequestKind::uploadContent, FakeFault::unavailableHtml},
            {FakeRequestKind::list, FakeFault::tooManyRequests},
            {FakeRequestKind::uploadStart, FakeFault::tooManyRequestsRetryAfter},
            {FakeRequestKind::media, FakeFault::dropConnection},
            {FakeRequestKind::list, FakeFault::slow},
            {FakeRequestKind::media, FakeFault::cutAfterBytes},
            {FakeRequestKind::uploadContent, FakeFault::cutUpload},
            {FakeRequestKind::remove, FakeFault::serverError},
        };
        fake::FakeFaultScript script = menu[_rng() % menu.size()];
        // The settings are filled in whichever fault was drawn. The delay of 2500 ms lies beyond
        // the 1500 ms limit of this variant, so a slow answer becomes a timeout.
        script.delay = std::chrono::milliseconds(2500);
        script.bytes = 10;
        script.retryAfterSeconds = 1;
        _google.failNext(script);
        ++_faultsScripted;
    }

    // Returns the first column of any query, deleted songs included, and that column must hold
    // text, since std::get throws for another type.
    std::vector<std::string> aliveOf(ServiceDevice& d, const std::string& sql) {
        std::vector<std::string> out;
        for (const auto& row : test::rows(*d.db, sql)) out.push_back(std::get<std::string>(row.at(std::size_t{0})));
        return out;
    }
    // The list must not be empty, as the remainder by zero is undefined; callers test for that
    // first.
    std::string pickFrom(const std::vector<std::string>& values) { return values[_rng() % values.size()]; }

    void randomSteps(int steps) {
        for (int step = 0; step < steps; ++step) {
            // Each step belongs to one device and moves only its clock, so stamps from different
            // devices need not follow the order in which the edits were made.
            ServiceDevice& d = at(pick());
            tick(d);
            const std::string stamp = simIso(d.now);
            // Read from this device's own database, so it edits only songs that it made or has
            // already received. The prefix keeps the scripted songs out of reach.
            const auto songs = aliveOf(d, "SELECT uuid FROM songs WHERE deleted_at IS NULL AND uuid LIKE 'r-%'");
            const auto deleted = aliveOf(d, "SELECT uuid FROM songs WHERE deleted_at IS NOT NULL AND uuid LIKE 'r-%'");
            switch (_rng() % 12) {
                case 0:
                case 1: {
                    // The counter is shared by all devices and runs on into the second round of
                    // steps, so a uuid is never used twice.
                    const std::string uuid = "r-" + std::to_string(_nextSong++);
                    addSong(d, uuid, "Song " + uuid, "{title: " + uuid + "}");
                    _neverDeleted.insert(uuid);
                    break;
                }
                case 2:
                    if (!songs.empty()) {
                        d.exec("UPDATE songs SET title = ?, updated_at = ? WHERE uuid = ?",
                               {"Title " + std::to_string(step) + " on " + d.name, stamp, pickFrom(songs)});
                    }
                    break;
                case 3:
                    if (!songs.empty()) {
                        d.exec("UPDATE scores SET text_raw_chord_pro = ?, updated_at = ? WHERE uuid = ?",
                               {"{title: text " + std::to_string(step) + " of " + d.name + "}", stamp,
                                pickFrom(songs) + "-score"});
                    }
                    break;
                case 4:
                    if (!songs.empty()) {
                        const std::string uuid = pickFrom(songs);
                        d.exec("UPDATE songs SET deleted_at = ? WHERE uuid = ?", {stamp, uuid});
                        // The promise that the song stays is withdrawn for good, even if some
                        // device brings it back later.
                        _neverDeleted.erase(uuid);
                        _everDeleted.insert(uuid);
                    }
                    break;
                case 5:
                    if (!deleted.empty()) {
                        const std::string uuid = pickFrom(deleted);
                        d.exec("UPDATE songs SET deleted_at = NULL WHERE uuid = ?", {uuid});
                        // Another device may delete the same song again before they meet, so after
                        // this check() expects neither presence nor absence.
                        _undeleted.insert(uuid);
                    }
                    break;
                // OR IGNORE leaves the row as it is when the new name breaks a uniqueness rule on
                // this device. Two devices can still give one name to different tags before they
                // meet, and the merge has to settle that.
                case 6:
                    // Renames to names another row holds or will hold.
                    d.exec("UPDATE OR IGNORE tags SET name = ? WHERE uuid = ?",
                           {std::string(_rng() % 2 ? "Live" : "Rock"), std::string(_rng() % 2 ? "tag-rock" : "tag-jazz")});
                    break;
                case 7:
                    d.exec("UPDATE OR IGNORE setlist_tags SET name = ? WHERE uuid = ?",
                           {std::string(_rng() % 2 ? "Tour" : "Summer"), std::string(_rng() % 2 ? "folder-a" : "folder-b")});
                    break;
                case 8:
                    // These positions come from SQLite's own random(), not from _rng, so the seed
                    // does not fix them, and two items may land on the same place.
                    d.exec("UPDATE setlist_items SET sort_order = (abs(random()) % 7) WHERE setlist_id IN "
                           "(SELECT id FROM setlists WHERE uuid = 'list-1')");
                    break;
                // Draws 9, 10 and 11 end here, so about a quarter of the steps are runs and edits
                // pile up in between.
                default:
                    sync(d, true);
                    break;
            }
        }
    }

    // Every device syncs in turn until one whole round changes nothing.
    void converge() {
        // Twelve rounds are the limit; reaching it is a failure rather than an endless loop.
        for (int round = 0; round < 12; ++round) {
            bool quiet = true;
            for (auto& device : _devices) {
                // No new faults are scripted while settling, since a failed run would keep the
                // round from being quiet.
                sync(*device, false);
                const SyncReport& r = _lastReports[device->name];
                // Pending files and failures count as unrest too: a run that moved nothing because
                // it is waiting or broken is not a settled one.
                if (r.uploadedState || !r.merged.empty() || !r.pending.empty() || !r.failures.empty() ||
                    r.downloadedBlobs > 0 || r.uploadedBlobs > 0) {
                    quiet = false;
                }
            }
            // The first round never suffices, so a quiet result is always preceded by another full
            // round.
            if (quiet && round > 0) return;
        }
        ADD_FAILURE() << "the devices did not settle";
    }

    // Nothing syncs inside this method, so the edits below are made without either device knowing
    // of the other's. It relies on the settling before it: without that, devices 1 and 2 would
    // have no conflict-score row to update.
    void scriptedMeetings() {
        // Linked devices add the same song: both are kept.
        addSong(at(0), "twin-later-0", "Twin later", "{title: Twin later}");
        addSong(at(1), "twin-later-1", "Twin later", "{title: Twin later}");
        _neverDeleted.insert("twin-later-0");
        _neverDeleted.insert("twin-later-1");
        // Two devices edit one version at once.
        at(1).exec("UPDATE scores SET text_raw_chord_pro = '{title: Conflict one}' WHERE uuid = 'conflict-score'");
        at(2).exec("UPDATE scores SET text_raw_chord_pro = '{title: Conflict two}' WHERE uuid = 'conflict-score'");
        // Per-device columns: each device's own last-access time and set-list override.
        for (std::size_t i = 0; i < _devices.size(); ++i) {
            at(i).exec("UPDATE scores SET last_accessed_at = ? WHERE uuid = 'base-0-score'",
                       {simIso(test::kCycleStartMillis + static_cast<std::int64_t>(i) * 1000)});
            // Device 0 gets 12.5, device 1 gets 13.5 and so on. The values differ on purpose, so
            // one that travelled to another device would show up in check().
            at(i).exec("UPDATE setlist_items SET font_size = ? WHERE uuid = 'item-1'",
                       {static_cast<double>(i) + 12.5});
        }
    }

    // Calls the device directly instead of sync(), so this expected failure is not added to the
    // counters. The edit comes first to give the run something it would have to upload.
    void revokedSignIn() {
        ServiceDevice& d = at(pick());
        d.exec("UPDATE songs SET title = 'Edited while signed out' WHERE uuid = 'base-2'");
        const LibrarySnapshot before = d.read();
        const std::size_t files = _google.files().size();
        _revoked = true;
        const SyncReport report = d.sync();
        _revoked = false;
        // Must stop here when the list is empty, because the next check reads its first element.
        ASSERT_FALSE(report.failures.empty()) << report.toString();
        EXPECT_NE(report.failures.front().find("permesso su Drive mancante o revocato"), std::string::npos)
            << report.failures.front();
        EXPECT_EQ(d.read(), before) << "a run without the permission changes nothing";
        EXPECT_EQ(_google.files().size(), files);
    }

    void check() {
        ServiceDevice& first = at(0);
        const LibrarySnapshot view = first.read();
        SyncState merged;
        for (auto& device : _devices) {
            SCOPED_TRACE(device->name);
            EXPECT_EQ(device->read(), view);
            // Starts from an empty state and folds in each device's final one, which gives a
            // result computed apart from the runs themselves.
            merged = mergeStates(merged, device->shadow());
            EXPECT_EQ(device->integrity(), "ok");
            EXPECT_TRUE(device->localState().pending.empty());
        }
        EXPECT_EQ(plainView(merged, brametSyncSchema()), view) << "the libraries are the merge of every final state";

        for (const auto& uuid : _neverDeleted) {
            // Looking at the first device is enough here, as the loop above has compared every
            // library with its view.
            EXPECT_EQ(first.number("SELECT COUNT(*) FROM songs WHERE uuid = ? AND deleted_at IS NULL", {uuid}), 1)
                << "lost: " << uuid;
        }
        // A song deleted on one device must stay gone even if another device edited it before
        // hearing of the deletion.
        for (const auto& uuid : _everDeleted) {
            if (_undeleted.contains(uuid)) continue;
            EXPECT_EQ(first.number("SELECT COUNT(*) FROM songs WHERE uuid = ? AND deleted_at IS NULL", {uuid}), 0)
                << "back from the dead: " << uuid;
        }
        // The copies made before the first link become one song, while the twins added by linked
        // devices stay two.
        EXPECT_EQ(first.number("SELECT COUNT(*) FROM songs WHERE title = 'Same song' AND deleted_at IS NULL"), 1);
        EXPECT_EQ(first.number("SELECT COUNT(*) FROM songs WHERE title = 'Twin later' AND deleted_at IS NULL"), 2);
        EXPECT_EQ(first.number("SELECT COUNT(DISTINCT text_raw_chord_pro) FROM scores WHERE deleted_at IS NULL AND "
                               "text_raw_chord_pro IN ('{title: Conflict one}', '{title: Conflict two}')"),
                  2)
            << "both edits made at once survive as versions";
        for (std::size_t i = 0; i < _devices.size(); ++i) {
            SCOPED_TRACE(at(i).name);
            EXPECT_EQ(at(i).text("SELECT last_accessed_at FROM scores WHERE uuid = 'base-0-score'"),
                      simIso(test::kCycleStartMillis + static_cast<std::int64_t>(i) * 1000));
            // Scaled by ten to compare whole numbers: device 2 holds 14.5, which gives 145, the
            // same as 2 * 10 + 125.
            EXPECT_EQ(at(i).number("SELECT CAST(font_size * 10 AS INTEGER) FROM setlist_items WHERE uuid = 'item-1'"),
                      static_cast<std::int64_t>(i) * 10 + 125);
        }
    }

    // The server and the timers are declared before the devices that use them, so they are
    // destroyed after them.
    fake::FakeGoogle _google;
    test::MainLoopTimerSource _timers;
    std::mt19937 _rng;
    bool _faults;
    bool _revoked = false;
    std::string _token;
    std::vector<std::unique_ptr<ServiceDevice>> _devices;
    std::map<std::string, SyncReport> _lastReports;
    std::set<std::string> _neverDeleted;
    std::set<std::string> _everDeleted;
    std::set<std::string> _undeleted;
    int _nextSong = 0;

public:
    // Kept for the line each test prints; the revoked run is not part of these counts.
    int _syncs = 0;
    int _faultsScripted = 0;
    int _failedRuns = 0;
    std::size_t devices() const { return _devices.size(); }
    std::int64_t songs() { return at(0).aliveSongs(); }
};

// The variable replaces the default in both tests. Text that is not a number reads as 0 and is
// raised to 1, so at least one seed runs.
unsigned simSeeds(unsigned fallback) {
    const char* env = std::getenv("BRAMET_SYNC_SIM_SEEDS");
    if (!env) return fallback;
    return static_cast<unsigned>(std::max(1, std::atoi(env)));
}

TEST(SyncSimulationTest, DevicesConvergeInRandomInterleavings) {
    const unsigned seeds = simSeeds(3);
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const auto started = std::chrono::steady_clock::now();
        SyncSimulation simulation(seed, false);
        simulation.run();
        std::printf("seed %u: %zu devices, %lld songs, %d runs in %lld ms\n", seed, simulation.devices(),
                    static_cast<long long>(simulation.songs()), simulation._syncs,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - started)
                                               .count()));
        // The failure flag stays set for the rest of the test, so going on would only bury the
        // seed that failed first.
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(SyncSimulationTest, DevicesConvergeUnderServerFaults) {
    const unsigned seeds = simSeeds(2);
    // Starts at 101, so the seeds differ from those of the plain variant as long as no more than
    // 100 are asked for.
    for (unsigned seed = 101; seed < 101 + seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const auto started = std::chrono::steady_clock::now();
        SyncSimulation simulation(seed, true);
        simulation.run();
        std::printf("seed %u: %zu devices, %d runs, %d faults, %d runs with failure lines in %lld ms\n", seed,
                    simulation.devices(), simulation._syncs, simulation._faultsScripted, simulation._failedRuns,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - started)
                                               .count()));
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
}  // namespace bramet
