// Two devices syncing their play statistics through the stand-in Google in
// a process of its own, each with its own library file: after a round each,
// both hold every session, each device keeps exactly one file, and a round
// without news changes nothing on Drive.

#include <gtest/gtest.h>

#include <chrono>

#include "core/data/database_test_support.hpp"
#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "core/domain/analytics/analytics_service.hpp"
#include "features/backup/data/cloud/drive_api_client.hpp"
#include "features/backup/data/cloud/drive_sync_storage.hpp"
#include "features/stats/data/sqlite_play_session_repository.hpp"
#include "features/sync/data/stats_sync.hpp"
#include "features/sync/data/sync_local_state_store.hpp"
#include "support/fake_google_process.hpp"

namespace bramet {
namespace {

// One simulated device with its own library file and database. The member order matters: db is
// opened from lib, and repo and state refer to db, so they are built after it and destroyed before
// it.
struct StatsDevice {
    std::string id;
    test::LibraryFile lib;
    std::unique_ptr<AppDatabase> db = lib.openMain();
    SqlitePlaySessionRepository repo{*db};
    SyncLocalStateStore state{*db};

    explicit StatsDevice(std::string node) : id(std::move(node)) {}

    // Stores a 90 second session as if played on this device at the given time, in milliseconds
    // since the epoch. The local day and hour depend on the time zone, which the test pins.
    void play(const std::string& uuid, std::int64_t millis) {
        PlaySession s;
        s.uuid = uuid;
        const std::chrono::system_clock::time_point at{std::chrono::milliseconds(millis)};
        s.startedAt = DateTime::fromMillisecondsSinceEpoch(millis, false);
        s.localDay = localDayOf(at);
        s.localHour = playLocalHour(at);
        s.duration = std::chrono::seconds(90);
        s.deviceUuid = id;
        // The session and the device id are copied into the job. Its get() waits for the write, so
        // the session is stored before play returns.
        db->run([s, name = id](DatabaseSession& session) { SqlitePlaySessionRepository::recordIn(session, s, name); })
            .get();
    }
    std::vector<std::string> sessions() {
        auto all = db->run([](DatabaseSession& s) { return SqlitePlaySessionRepository::allSessionsIn(s); }).get();
        std::vector<std::string> uuids;
        for (const auto& s : all) uuids.push_back(s.uuid);
        // Sorted, so that two devices can be compared whatever order their databases return.
        std::sort(uuids.begin(), uuids.end());
        return uuids;
    }
    // Builds a new StatsSync for each round, so what one round hands to the next has to come from
    // the database or the storage. The local object outlives the task, which is finished before
    // the return.
    StatsSyncResult sync(SyncStorage& storage) {
        StatsSync stats(storage, repo, state, id);
        auto running = stats.run();
        runUntilDone(running);
        return running.result();
    }
};

TEST(DriveStatsSync, TwoDevicesConvergeThroughDriveAndEachKeepsOneFile) {
    test::ScopedTimeZone zone("Europe/Rome");
    test::TempDir dir;
    test::FakeGoogleProcess google(dir.path());
    ASSERT_FALSE(google.baseUrl.empty());
    auto http = std::make_shared<SoupHttpClient>();
    const std::string token = google.token(*http);
    DriveSyncStorage storage(std::make_shared<DriveApiClient>(
        http, [token](bool) { return readyTask(std::string(token)); }, google.baseUrl));
    // The names sorted, so that listings can be compared and indexed.
    auto statsFiles = [&] {
        auto listing = storage.list("stats");
        runUntilDone(listing);
        std::vector<std::string> names;
        for (const auto& f : listing.result()) names.push_back(f.name);
        std::sort(names.begin(), names.end());
        return names;
    };

    StatsDevice phone("phone-1");
    StatsDevice laptop("laptop-1");
    // Noon UTC on 1 June 2024, which is 14:00 in Rome; the three sessions lie a minute apart on
    // the same local day.
    const std::int64_t day = 1717243200000;
    phone.play("p1", day);
    phone.play("p2", day + 60000);
    laptop.play("l1", day + 120000);

    // The phone goes first and cannot know l1 yet. The laptop then takes p1 and p2 and adds its
    // own, and the phone needs this second round to receive l1.
    EXPECT_TRUE(phone.sync(storage).failures.empty());
    EXPECT_TRUE(laptop.sync(storage).failures.empty());
    EXPECT_TRUE(phone.sync(storage).failures.empty());
    const std::vector<std::string> all{"l1", "p1", "p2"};
    EXPECT_EQ(phone.sessions(), all);
    EXPECT_EQ(laptop.sessions(), all);

    const auto files = statsFiles();
    // The phone has synced twice by now, yet there is still one file per device.
    ASSERT_EQ(files.size(), 2u);
    // Sorting puts laptop-1 before phone-1, and deviceOf reads the device id back from the file
    // name.
    EXPECT_EQ(StatsSync::deviceOf(files[0]), std::optional<std::string>("laptop-1"));
    EXPECT_EQ(StatsSync::deviceOf(files[1]), std::optional<std::string>("phone-1"));

    // Nothing new: the same two files, nothing downloaded again.
    EXPECT_TRUE(laptop.sync(storage).failures.empty());
    EXPECT_TRUE(phone.sync(storage).failures.empty());
    EXPECT_EQ(statsFiles(), files);
}

}  // namespace
}  // namespace bramet
