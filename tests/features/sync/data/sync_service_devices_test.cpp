// Disconnecting and reconnecting devices (the entries, the device that
// leaves, the files the others delete), the light check for news, and the
// pure helpers of state-file names and of the remote-seen column.

#include <gtest/gtest.h>

#include "features/sync/data/sync_gzip.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/data/sync_service_test_support.hpp"
#include "support/fake_sync_storage.hpp"

namespace bramet {
namespace {

using test::FakeSyncStorage;
using test::FakeTimerSource;
using test::ServiceDevice;
using Op = FakeSyncStorage::Op;
using namespace std::chrono_literals;

// rfind with position 0 matches only at the start of the name. The prefix is given without the
// tilde, so it would also take in a device whose id merely begins with it.
std::vector<std::string> syncDevicesStateNames(const FakeSyncStorage& storage, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& f : storage.filesIn("state")) {
        if (f.name.rfind(prefix, 0) == 0) names.push_back(f.name);
    }
    return names;
}

struct SyncDevicesTest : ::testing::Test {
    // Members are built in this order: the storage needs the timers, and the devices need both.
    // The two devices share one storage, so what one uploads the other finds at its next sync.
    FakeTimerSource timers;
    std::shared_ptr<FakeSyncStorage> storage = std::make_shared<FakeSyncStorage>(timers, 5ms);
    ServiceDevice a{"device-a", storage, timers};
    ServiceDevice b{"device-b", storage, timers};

    void addSong(ServiceDevice& d, const std::string& uuid) {
        const auto song = d.song(uuid, "Song " + uuid);
        d.textScore(uuid + "-score", song, "{title: " + uuid + "}");
    }
    // Both devices synced with each other once.
    void linkBoth() {
        addSong(a, "song-a");
        addSong(b, "song-b");
        // The first sync uploads a's state, the second lets b merge it and upload its own, and the
        // third lets a merge b's. Without the third, a would have no seen entry for device-b,
        // which later tests read.
        a.sync();
        b.sync();
        a.sync();
    }
};

TEST(SyncServiceHelpersTest, StateFileNamesParseOnlyInTheirOneForm) {
    const std::string stamp = Hlc(1'750'000'000'000, 7, "dev").toString();
    struct Case {
        std::string name;
        std::optional<SyncStateFileName> parsed;
    };
    // The name splits at its first tilde, and the rest must be a stamp as Hlc::toString() writes
    // it. So "a~b~" plus a stamp fails, because "b~..." is no stamp, while a tilde inside the
    // stamp's own node, "x~y", is accepted.
    const std::vector<Case> cases = {
        {"dev~" + stamp + ".json.gz", SyncStateFileName{"dev", stamp}},
        {"dev~" + stamp + ".json", std::nullopt},
        {"~" + stamp + ".json.gz", std::nullopt},
        {"dev" + stamp + ".json.gz", std::nullopt},
        {"dev~1750000000000-7-dev.json.gz", std::nullopt},
        {"a~b~" + stamp + ".json.gz", std::nullopt},
        {"dev~" + Hlc(1'750'000'000'000, 7, "x~y").toString() + ".json.gz",
         SyncStateFileName{"dev", Hlc(1'750'000'000'000, 7, "x~y").toString()}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncService::parse(c.name), c.parsed) << c.name;
    }
}

TEST(SyncServiceHelpersTest, TheRemoteSeenColumnReadsWhatItCanAndWritesItsReservedEntries) {
    const Hlc stamp(1'750'000'000'000, 0, "a");
    const ForgottenMap forgotten{{"phone", ForgottenEntry(true, stamp, "a", "Old phone")}};
    // The column is one JSON object: device ids map to file names, and the reserved keys begin
    // with a tilde. Since the service refuses a node holding a tilde, a device id cannot clash
    // with them. The twin ids come out sorted, and empty parts leave no key, so nothing at all
    // gives "{}".
    const std::string written = SyncService::encodeSeen({{"b", "b~x.json.gz"}}, forgotten, {"z", "c"});
    EXPECT_EQ(SyncService::decodeSeen(written), (std::map<std::string, std::string>{{"b", "b~x.json.gz"}}));
    EXPECT_EQ(SyncService::decodeForgotten(written), forgotten);
    EXPECT_EQ(SyncService::decodeTwin(written), (std::set<std::string>{"c", "z"}));
    EXPECT_NE(written.find("\"~twin\":[\"c\",\"z\"]"), std::string::npos) << written;
    EXPECT_EQ(SyncService::encodeSeen({}, {}, {}), "{}");

    struct Case {
        std::optional<std::string> text;
        std::map<std::string, std::string> seen;
        std::size_t forgotten;
        std::set<std::string> twin;
    };
    // Each reader takes the entries of the shape it knows and drops the rest without failing. In
    // the fourth text "c" is a number and "~stats" an object, so only "b" is seen, and 4 is
    // dropped from the twins. In the fifth "~twin" is a string, so it reads as a seen entry and
    // not as a twin list, and the forgotten entry with nothing but "on" is dropped.
    const std::vector<Case> cases = {
        {std::nullopt, {}, 0, {}},
        {"not json", {}, 0, {}},
        {"[1,2]", {}, 0, {}},
        {"{\"b\":\"n1\",\"c\":3,\"~stats\":{\"x\":1},\"~twin\":[\"d\",4],\"~forgotten\":[]}", {{"b", "n1"}}, 0, {"d"}},
        {"{\"~twin\":\"d\",\"~forgotten\":{\"x\":{\"on\":true}}}", {{"~twin", "d"}}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("<null>"));
        EXPECT_EQ(SyncService::decodeSeen(c.text), c.seen);
        EXPECT_EQ(SyncService::decodeForgotten(c.text).size(), c.forgotten);
        EXPECT_EQ(SyncService::decodeTwin(c.text), c.twin);
    }
}

TEST_F(SyncDevicesTest, TheServiceRefusesANodeThatIsEmptyOrHoldsATilde) {
    for (const std::string node : {"", "dev~1"}) {
        test::CycleDevice bad(node);
        // Built from an empty shared_ptr, this one points at the blob store without owning it.
        // `bad` keeps the ownership and, being declared first, outlives both this pointer and the
        // service.
        std::shared_ptr<BlobStore> blobs(std::shared_ptr<void>(), bad.blobs.get());
        SqlitePlaySessionRepository sessions(*bad.db);
        try {
            // The device itself accepts such a node; the refusal comes from this constructor. A
            // tilde in the id would break the split of state-file names.
            SyncService service(blobs, *bad.cycle, {}, {}, storage, timers, sessions);
            ADD_FAILURE() << "accepted '" << node << "'";
        } catch (const SyncArgumentError& error) {
            EXPECT_EQ(error.name(), "cycle.node");
            EXPECT_EQ(error.message(), "vuoto o con «~» dentro");
        }
    }
}

TEST_F(SyncDevicesTest, ForgettingWritesOneEntryThatLaterWritesReplace) {
    // Not this device.
    const std::string before = a.remoteSeen();
    EXPECT_THROW(a.forget("device-a"), SyncArgumentError);
    EXPECT_EQ(a.remoteSeen(), before);

    a.forget("phone", std::string("Old phone"));
    ForgottenMap first = SyncService::decodeForgotten(a.localState().remoteSeen);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].second.on());
    EXPECT_EQ(first[0].second.by(), "device-a");
    EXPECT_EQ(first[0].second.name(), "Old phone");

    a.now += 1000;
    a.forget("phone");  // no name: the stored one stays
    ForgottenMap second = SyncService::decodeForgotten(a.localState().remoteSeen);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_GT(second[0].second.hlc(), first[0].second.hlc());
    EXPECT_EQ(second[0].second.name(), "Old phone");
    a.forget("phone", std::string("Lost phone"));
    EXPECT_EQ(SyncService::decodeForgotten(a.localState().remoteSeen)[0].second.name(), "Lost phone");

    // Undoing: false and nothing written for an entry never made or already off.
    const std::string stored = a.remoteSeen();
    EXPECT_FALSE(a.reconnect("tablet"));
    EXPECT_EQ(a.remoteSeen(), stored);
    EXPECT_TRUE(a.reconnect("phone"));
    // Withdrawing keeps the entry, with its name, and turns it off instead of removing it. That is
    // why a second reconnect finds it already off and returns false.
    const ForgottenMap undone = SyncService::decodeForgotten(a.localState().remoteSeen);
    EXPECT_FALSE(undone[0].second.on());
    EXPECT_EQ(undone[0].second.name(), "Lost phone");
    const std::string afterUndo = a.remoteSeen();
    EXPECT_FALSE(a.reconnect("phone"));
    EXPECT_EQ(a.remoteSeen(), afterUndo);
    EXPECT_EQ(storage->calls().size(), 0u) << "only the local state changes";
}

TEST_F(SyncDevicesTest, AForgottenDeviceLeavesAndTheOthersDeleteItsFilesOnceMerged) {
    linkBoth();
    // b edits, then a forgets it before it has merged b's last file.
    b.now += 60'000;
    b.exec("UPDATE songs SET title = 'Last words' WHERE uuid = 'song-b'");
    const std::string lastOfB = *b.sync().uploadedState;
    a.forget("device-b", std::string("Old laptop"));
    a.now += 60'000;
    // a merges b's last file, then deletes b's files (both fail here, so b
    // finds them when it leaves).
    const std::size_t filesOfB = syncDevicesStateNames(*storage, "device-b").size();
    ASSERT_GE(filesOfB, 1u);
    // Armed once for each of b's files, so every delete of the next sync fails and the failure
    // count below must equal the number of files.
    storage->failNext(Op::remove, "delete: busy", false, static_cast<int>(filesOfB));
    const SyncReport merging = a.sync();
    EXPECT_EQ(merging.merged, std::vector<std::string>{lastOfB}) << merging.toString();
    EXPECT_EQ(merging.forgottenStatesDeleted, 0);
    EXPECT_EQ(merging.failures.size(), filesOfB);
    ASSERT_TRUE(merging.uploadedState) << "the forgotten entry alone changes the upload";
    EXPECT_EQ(a.text("SELECT title FROM songs WHERE uuid = 'song-b'"), "Last words");
    // The seen entry stays while files of b are still on the storage.
    EXPECT_EQ(SyncService::decodeSeen(a.localState().remoteSeen).count("device-b"), 1u);

    // b finds itself forgotten: it deletes its files and turns sync off.
    b.exec("UPDATE sync_local_state SET enabled = 1 WHERE id = 1");
    b.now += 60'000;
    b.exec("UPDATE songs SET title = 'Unsent' WHERE uuid = 'song-b'");
    // b learns of the entry from the state a uploaded in the run whose deletes failed. Sync was
    // switched on by hand above, so that its being off afterwards is the work of this run. The
    // unsent title is not uploaded: a device that leaves writes no new state.
    const SyncReport leaving = b.sync();
    ASSERT_TRUE(leaving.forgottenBy) << leaving.toString();
    EXPECT_EQ(leaving.forgottenBy->by(), "device-a");
    EXPECT_EQ(leaving.forgottenBy->name(), "Old laptop");
    EXPECT_EQ(leaving.deletedStates, static_cast<std::int64_t>(filesOfB));
    EXPECT_TRUE(syncDevicesStateNames(*storage, "device-b").empty());
    EXPECT_FALSE(b.localState().enabled);
    EXPECT_FALSE(leaving.uploadedState);

    // a deletes what is left of b (nothing here) and drops b's seen entry.
    const SyncReport after = a.sync();
    EXPECT_TRUE(after.clean()) << after.toString();
    EXPECT_EQ(SyncService::decodeSeen(a.localState().remoteSeen).count("device-b"), 0u);

    // Turned on again, b withdraws its own disconnection and is merged as new.
    EXPECT_TRUE(b.reconnect("device-b"));
    b.now += 120'000;
    // A device may withdraw its own disconnection, although forget() refuses its own id. a has
    // dropped its seen entry for device-b, so the file uploaded here counts as news to it.
    const SyncReport back = b.sync();
    EXPECT_FALSE(back.forgottenBy) << back.toString();
    ASSERT_TRUE(back.uploadedState);
    EXPECT_EQ(a.news(), SyncNewsCheck::news);
}

TEST_F(SyncDevicesTest, ForgottenFilesAlreadyMergedOrUnreadableAreDeletedAndNewOnesWait) {
    linkBoth();
    const std::string merged = SyncService::decodeSeen(a.localState().remoteSeen).at("device-b");
    const std::string unreadable = "device-c~" + Hlc(a.now, 0, "device-c").toString() + ".json.gz";
    storage->put("state", unreadable, "broken bytes");
    a.forget("device-b");
    a.forget("device-c");
    // Tied to one file name, so only b's delete fails while device-c's goes through. That
    // separates the two reasons for deleting: b's file is already merged, and device-c's can never
    // be, so waiting for it would keep it for good.
    storage->failNext(Op::remove, "delete: busy", false, 1, merged);
    a.now += 60'000;

    const SyncReport report = a.sync();
    EXPECT_EQ(report.unreadable, std::vector<std::string>{unreadable});
    EXPECT_EQ(report.forgottenStatesDeleted, 1) << report.toString();
    EXPECT_EQ(report.failures, std::vector<std::string>{"delete " + merged + ": delete: busy"});
    EXPECT_TRUE(syncDevicesStateNames(*storage, "device-c").empty());
    EXPECT_EQ(syncDevicesStateNames(*storage, "device-b"), std::vector<std::string>{merged});
    const auto seen = SyncService::decodeSeen(a.localState().remoteSeen);
    EXPECT_EQ(seen.count("device-b"), 1u) << "a failed delete keeps the entry";

    const SyncReport next = a.sync();
    // The delete that failed is tried again at the next sync, and only then does the seen entry
    // go.
    EXPECT_EQ(next.forgottenStatesDeleted, 1);
    EXPECT_TRUE(syncDevicesStateNames(*storage, "device-b").empty());
    EXPECT_EQ(SyncService::decodeSeen(a.localState().remoteSeen).count("device-b"), 0u);
}

TEST(SyncServiceNewsTest, TheLightCheckAnswersNewsNoneOrFailed) {
    struct Pair {
        FakeTimerSource timers;
        std::shared_ptr<FakeSyncStorage> storage = std::make_shared<FakeSyncStorage>(timers, 5ms);
        ServiceDevice a{"device-a", storage, timers};
        ServiceDevice b{"device-b", storage, timers};
        // The second sync of a matters: without it b's file would still be unseen, and the case
        // with nothing new would answer news.
        Pair() {
            a.song("song-a", "A");
            b.song("song-b", "B");
            a.sync();
            b.sync();
            a.sync();
        }
        // A name stamped 999'999 ms past a's clock, later than what either device has uploaded.
        // The cases store "x" under it, which is enough because the check goes by names and
        // downloads nothing.
        std::string future(const std::string& device) {
            return device + "~" + Hlc(a.now + 999'999, 0, device).toString() + ".json.gz";
        }
    };
    struct Case {
        std::string what;
        std::function<void(Pair&)> change;
        SyncNewsCheck answer;
    };
    // A forgotten device's newer file still counts as news, since it has to be merged before it is
    // deleted. A name that does not parse is passed over, and a listing that fails gives its own
    // answer, so it is not taken for "nothing new".
    const std::vector<Case> cases = {
        {"nothing new", [](Pair&) {}, SyncNewsCheck::none},
        {"a new device's first file", [](Pair& p) { p.storage->put("state", p.future("device-n"), "x"); },
         SyncNewsCheck::news},
        {"a newer file of a seen device", [](Pair& p) { p.storage->put("state", p.future("device-b"), "x"); },
         SyncNewsCheck::news},
        {"a newer file of a forgotten device",
         [](Pair& p) {
             p.a.forget("device-b");
             p.storage->put("state", p.future("device-b"), "x");
         },
         SyncNewsCheck::news},
        {"a file under this device's id newer than its upload",
         [](Pair& p) { p.storage->put("state", p.future("device-a"), "x"); }, SyncNewsCheck::news},
        {"a name that does not parse", [](Pair& p) { p.storage->put("state", "device-n~soon.json.gz", "x"); },
         SyncNewsCheck::none},
        {"the own file vanished",
         [](Pair& p) {
             for (const auto& f : p.storage->filesIn("state")) {
                 if (f.name != *p.a.localState().uploadedName) continue;
                 auto removing = p.storage->remove(RemoteFile{f.id, f.folder, f.name, 0});
                 test::syncServiceRunUntil(removing, &p.timers);
             }
         },
         SyncNewsCheck::news},
        {"an expired sign-in",
         [](Pair& p) { p.storage->failNext(Op::list, "list state: permesso su Drive mancante o revocato", false); },
         SyncNewsCheck::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pair p;
        c.change(p);
        // Taken after the change, because the forgotten-device case writes to a's local state
        // itself. The calls are cleared for a like reason: the syncs in Pair() have already
        // downloaded files.
        const std::string before = p.a.dump();
        p.storage->clearCalls();
        EXPECT_EQ(p.a.news(), c.answer);
        EXPECT_EQ(p.storage->countCalls("download"), 0u);
        EXPECT_EQ(p.a.dump(), before) << "the check changes nothing";
    }
}

}  // namespace
}  // namespace bramet
