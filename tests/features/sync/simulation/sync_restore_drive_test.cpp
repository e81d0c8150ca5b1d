// Going back to a restore point between two devices whose sync services
// talk to the stand-in Google over real HTTP on 127.0.0.1: the morning's
// point restored whole on one device after the other deleted three songs
// reaches the other with its next run, and undoing it there brings both
// back; the setlists and tags stay as they were on both.

#include <gtest/gtest.h>

#include "fake_google.hpp"
#include "features/sync/data/sync_restore_service_support.hpp"
#include "support/drive_sync_test_storage.hpp"
#include "support/main_loop_timer_source.hpp"

namespace bramet {
namespace {

using test::RestoreServiceDevice;

class SyncRestoreDriveTest : public ::testing::Test {
protected:
    test::ScopedTimeZone _zone{"Europe/Rome"};
    fake::FakeGoogle _google;
    test::MainLoopTimerSource _timers;
    std::string _token = _google.issueAccessToken();
    RestoreServiceDevice _a{"dev-a", storage(), _timers};
    RestoreServiceDevice _b{"dev-b", storage(), _timers};

    std::shared_ptr<SyncStorage> storage() {
        return test::driveSyncTestStorage(_google.baseUrl(), [this] { return _token; });
    }
    void tick() {
        _a.device.now += 60'000;
        _b.device.now = _a.device.now;
    }
    void sync(RestoreServiceDevice& d) {
        tick();
        const auto report = d.device.sync();
        EXPECT_TRUE(report.clean()) << report.toString();
    }
};

TEST_F(SyncRestoreDriveTest, TheMorningsPointRestoredOnOneDeviceReachesTheOtherAndIsUndoneThere) {
    auto& a = _a.device;
    const auto s1 = a.song("song-1", "Alpha");
    const auto v1 = a.textScore("score-1", s1, "{title: Alpha}");
    a.songTag(s1, a.tag("tag-1", "Rock"));
    for (const char* n : {"2", "3", "4"}) {
        const auto s = a.song(std::string("song-") + n, std::string("Song ") + n);
        a.textScore(std::string("score-") + n, s, std::string("{title: Song ") + n + "}");
    }
    a.item("item-1", a.setlist("list-1", "Gig"), v1, 0);
    sync(_a);
    sync(_b);
    const auto morningView = _b.device.read();
    ASSERT_EQ(morningView, a.read());
    const auto points = _b.list();
    ASSERT_EQ(points.size(), 1u);

    _b.device.exec("UPDATE songs SET deleted_at = '2025-06-15T15:07:00.000Z' WHERE uuid IN ('song-2', 'song-3', 'song-4')");
    sync(_b);
    sync(_a);
    const auto afterDeletion = a.read();
    ASSERT_EQ(a.aliveSongs(), 1);

    tick();
    const auto result = _a.restore(points.front());
    EXPECT_EQ(a.read(), morningView);
    sync(_b);
    EXPECT_EQ(_b.device.read(), morningView);
    EXPECT_EQ(_b.device.aliveSongs(), 4);

    tick();
    _b.restore(_b.named(result.beforeRestoreName));
    sync(_a);
    EXPECT_EQ(a.read(), afterDeletion);
    EXPECT_EQ(_b.device.read(), afterDeletion);
    for (auto* d : {&_a, &_b}) {
        EXPECT_EQ(d->device.number("SELECT COUNT(*) FROM setlist_items"), 1);
        EXPECT_EQ(d->device.number("SELECT COUNT(*) FROM song_tags"), 1);
        EXPECT_EQ(d->device.integrity(), "ok");
    }
}

}  // namespace
}  // namespace bramet
