// Going back to a restore point between two devices, each with its own
// library and sync service over one shared storage: a whole restore and a
// restore of two chosen songs on one device write the before-restore point
// first and reach the other device with its next run; undoing the restore
// on the other device brings both back; songs not chosen, setlists and
// tags stay as they were on both.

#include <gtest/gtest.h>

#include <algorithm>

#include "features/sync/data/sync_restore_service_support.hpp"
#include "features/sync/domain/plain_view.hpp"
#include "features/sync/domain/sync_state_codec.hpp"
#include "features/sync/data/sync_gzip.hpp"
#include "support/fake_sync_storage.hpp"

namespace bramet {
namespace {

using test::FakeSyncStorage;
using test::RestoreServiceDevice;

class SyncRestoreDevicesTest : public ::testing::Test {
protected:
    test::ScopedTimeZone _zone{"Europe/Rome"};
    test::FakeTimerSource _timers;
    std::shared_ptr<FakeSyncStorage> _storage = std::make_shared<FakeSyncStorage>();
    RestoreServiceDevice _a{"dev-a", _storage, _timers};
    RestoreServiceDevice _b{"dev-b", _storage, _timers};
    SyncVersion _morning = *SyncVersion::tryParse("2000-01-01-0000~x~000000000000~0-0.json.gz");
    LibrarySnapshot _morningView;

    void tick() {
        _a.device.now += 60'000;
        _b.device.now = _a.device.now;
    }
    void syncBoth() {
        tick();
        EXPECT_TRUE(_a.device.sync().clean());
        tick();
        EXPECT_TRUE(_b.device.sync().clean());
        tick();
        EXPECT_TRUE(_a.device.sync().clean());
    }
    // The morning: four songs, a tag, a setlist, on both devices, with the
    // day's point of it. Later: B deletes three songs and renames one, A
    // adds a setlist.
    void morningThenEdits() {
        auto& a = _a.device;
        const auto s1 = a.song("song-1", "Alpha");
        const auto v1 = a.textScore("score-1", s1, "{title: Alpha}");
        a.songTag(s1, a.tag("tag-1", "Rock"));
        for (const char* n : {"2", "3", "4"}) {
            const auto s = a.song(std::string("song-") + n, std::string("Song ") + n);
            a.textScore(std::string("score-") + n, s, std::string("{title: Song ") + n + "}");
        }
        a.item("item-1", a.setlist("list-1", "Gig"), v1, 0);
        syncBoth();
        const auto points = _a.list();
        ASSERT_EQ(points.size(), 1u);  // B's first run found today's point there
        _morning = points.front();
        _morningView = _a.device.read();
        ASSERT_EQ(_b.device.read(), _morningView);
        ASSERT_EQ(plainView(SyncStateCodec::decode(syncGunzip(_storage->filesIn("versions").front().bytes)),
                            brametSyncSchema()),
                  _morningView);

        _b.device.exec("UPDATE songs SET deleted_at = '2025-06-15T15:07:00.000Z' WHERE uuid IN ('song-2', 'song-3', "
                       "'song-4')");
        _b.device.exec("UPDATE songs SET title = 'Alpha B' WHERE uuid = 'song-1'");
        _a.device.setlist("list-2", "Rehearsal");
        syncBoth();
        ASSERT_EQ(_a.device.read(), _b.device.read());
        ASSERT_EQ(_a.device.aliveSongs(), 1);
    }
};

TEST_F(SyncRestoreDevicesTest, AWholeRestoreReachesTheOtherDeviceAndUndoingItThereBringsBothBack) {
    morningThenEdits();
    const LibrarySnapshot edited = _a.device.read();
    tick();
    _storage->clearCalls();
    const auto result = _a.restore(_morning);
    // The before point went up before the closing run published anything.
    EXPECT_EQ(_storage->countCalls("create versions/" + result.beforeRestoreName), 1u);
    const auto& calls = _storage->calls();
    const auto before = std::find(calls.begin(), calls.end(), "create versions/" + result.beforeRestoreName);
    const auto published = std::find_if(calls.begin(), calls.end(),
                                        [](const std::string& c) { return c.rfind("create state/", 0) == 0; });
    EXPECT_LT(before, published);
    EXPECT_EQ(_a.device.read(), _morningView);

    tick();
    EXPECT_TRUE(_b.device.sync().clean());
    EXPECT_EQ(_b.device.read(), _morningView);
    EXPECT_EQ(_b.title("song-1"), "Alpha");
    EXPECT_EQ(_b.device.aliveSongs(), 4);

    // Undo on the other device: the before point, as B lists it.
    tick();
    const auto undo = _b.restore(_b.named(result.beforeRestoreName));
    EXPECT_TRUE(SyncVersion::tryParse(undo.beforeRestoreName)->beforeRestore());
    tick();
    EXPECT_TRUE(_a.device.sync().clean());
    EXPECT_EQ(_b.device.read(), edited);
    EXPECT_EQ(_a.device.read(), edited);
    EXPECT_EQ(_a.device.integrity(), "ok");
    EXPECT_EQ(_b.device.integrity(), "ok");
}

TEST_F(SyncRestoreDevicesTest, TwoChosenSongsComeBackOnBothAndEverythingElseStaysAsItIs) {
    morningThenEdits();
    const LibrarySnapshot edited = _a.device.read();
    tick();
    const auto result = _a.restore(_morning, std::set<std::string>{"song-2", "song-3"});
    EXPECT_EQ(_storage->countCalls("create versions/" + result.beforeRestoreName), 1u);
    tick();
    EXPECT_TRUE(_b.device.sync().clean());
    for (auto* d : {&_a, &_b}) {
        SCOPED_TRACE(d->device.name);
        EXPECT_EQ(d->title("song-1"), "Alpha B");
        EXPECT_EQ(d->title("song-2"), "Song 2");
        EXPECT_EQ(d->title("song-3"), "Song 3");
        EXPECT_EQ(d->title("song-4"), "<no row>");
        EXPECT_EQ(d->device.number("SELECT COUNT(*) FROM setlists WHERE deleted_at IS NULL"), 2);
        EXPECT_EQ(d->device.number("SELECT COUNT(*) FROM setlist_items"), 1);
        EXPECT_EQ(d->device.number("SELECT COUNT(*) FROM song_tags"), 1);
    }
    EXPECT_EQ(_a.device.read(), _b.device.read());

    // Undo on B brings the two songs' deletion back on both.
    tick();
    _b.restore(_b.named(result.beforeRestoreName));
    tick();
    EXPECT_TRUE(_a.device.sync().clean());
    EXPECT_EQ(_a.device.read(), edited);
    EXPECT_EQ(_b.device.read(), edited);
}

}  // namespace
}  // namespace bramet
