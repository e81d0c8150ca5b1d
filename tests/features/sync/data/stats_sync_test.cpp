// Statistics sync over an in-memory storage and a real library file: what is
// uploaded when (nothing without news, the new file before the old ones go),
// what other devices' files bring (sessions added once, a reset time that
// travels and stays), which names count as statistics files, and that a file
// that does not read is skipped silently and tried again.

#include "features/sync/data/stats_sync.hpp"

#include <gtest/gtest.h>

#include "core/data/database_test_support.hpp"
#include "core/data/network/main_loop_wait.hpp"
#include "core/domain/analytics/analytics_service.hpp"
#include "features/stats/data/sqlite_play_session_repository.hpp"
#include "features/sync/data/sync_gzip.hpp"
#include "features/sync/data/sync_local_state_store.hpp"
#include "features/sync/domain/json_reader.hpp"
#include "features/sync/domain/stats_payload.hpp"
#include "features/sync/domain/sync_time_text.hpp"
#include "support/fake_sync_storage.hpp"

namespace bramet {
namespace {

using test::FakeSyncStorage;
using Op = FakeSyncStorage::Op;
using Clock = std::chrono::system_clock;

constexpr std::int64_t kStatsDay = 1717243200000;  // 2024-06-01T12:00:00Z

// The start, the local day and the local hour all come from the same `millis`, so they cannot
// disagree. The default device is a foreign one; sessions of this device pass "dev-a".
PlaySession statsSessionAt(std::string uuid, std::int64_t millis, std::string device = "dev-b") {
    PlaySession s;
    s.uuid = std::move(uuid);
    const Clock::time_point at{std::chrono::milliseconds(millis)};
    s.startedAt = DateTime::fromMillisecondsSinceEpoch(millis, false);
    s.localDay = localDayOf(at);
    s.localHour = playLocalHour(at);
    s.duration = std::chrono::seconds(120);
    s.deviceUuid = std::move(device);
    return s;
}

template <typename T>
T statsAwait(Task<T> task) {
    // Runs the main loop until the task has finished; its result is read only after that.
    runUntilDone(task);
    return task.result();
}

// Plays the device "dev-a" against a fake storage. The zone is declared first, so it is set before
// anything else is built and restored last; the database follows its file, and the repository and
// state store follow the database they refer to.
class StatsSyncTest : public ::testing::Test {
protected:
    test::ScopedTimeZone _zone{"Europe/Rome"};
    test::LibraryFile _lib;
    std::unique_ptr<AppDatabase> _db = _lib.openMain();
    SqlitePlaySessionRepository _repo{*_db};
    SyncLocalStateStore _state{*_db};
    FakeSyncStorage _storage;

    StatsSyncResult runOnce() {
        // A new StatsSync for each run, so whatever a later run remembers has come from the
        // database or the storage, as after a restart.
        StatsSync sync(_storage, _repo, _state, "dev-a");
        return statsAwait(sync.run());
    }

    // Another device's statistics file, as it would upload it.
    RemoteFile putPayload(const std::string& device, std::optional<DateTime> reset, std::vector<PlaySession> sessions,
                          std::vector<PlayDevice> devices = {}) {
        // The file name is made from the device and the uncompressed text, so a payload with other
        // content gets another name.
        const std::string text = StatsPayload::encode(StatsPayload(reset, std::move(sessions), std::move(devices)));
        return _storage.put("stats", StatsSync::fileNameOf(device, text), syncGzip(text));
    }

    void record(const PlaySession& s) {
        // The session is copied into the lambda, and get() waits, so it is stored before the next
        // run starts.
        _db->run([s](DatabaseSession& db) { SqlitePlaySessionRepository::recordIn(db, s, std::string("Phone")); })
            .get();
    }
    std::vector<std::string> localUuids() {
        auto sessions = _db->run([](DatabaseSession& db) { return SqlitePlaySessionRepository::allSessionsIn(db); }).get();
        std::vector<std::string> uuids;
        for (const auto& s : sessions) uuids.push_back(s.uuid);
        // Sorted so that the expected lists do not depend on the order the repository returns.
        std::sort(uuids.begin(), uuids.end());
        return uuids;
    }
    std::vector<std::string> ownNames() {
        std::vector<std::string> names;
        for (const auto& f : _storage.filesIn("stats")) {
            // deviceOf gives nullopt for names that are not statistics files, which never equals
            // "dev-a".
            if (StatsSync::deviceOf(f.name) == std::optional<std::string>("dev-a")) names.push_back(f.name);
        }
        return names;
    }
    // Decodes the first file of this device that the storage lists, so it is meant for moments
    // when there is one. ASSERT macros need a void function, hence ADD_FAILURE and an empty
    // payload when there is none.
    StatsPayload ownPayload() {
        for (const auto& f : _storage.filesIn("stats")) {
            if (StatsSync::deviceOf(f.name) == std::optional<std::string>("dev-a")) {
                return StatsPayload::decode(syncGunzip(f.bytes));
            }
        }
        ADD_FAILURE() << "no file of this device";
        return {};
    }
    // What the state store remembers between runs: "reset", the reset time or null, and "seen",
    // the names of files already taken in.
    JsonValue memo() { return statsAwait(_state.loadStatsMemo()); }
};

TEST_F(StatsSyncTest, ADeviceWithNothingUploadsNothing) {
    auto result = runOnce();
    EXPECT_TRUE(result.failures.empty());
    EXPECT_TRUE(_storage.files().empty());
    // Comparing the whole call log also shows that nothing was created or deleted.
    EXPECT_EQ(_storage.calls(), std::vector<std::string>{"list stats"});
    EXPECT_EQ(canonicalJsonEncode(memo()), R"({"reset":null,"seen":[]})");
}

TEST_F(StatsSyncTest, UnchangedStatisticsUploadNothingAndNewOnesReplaceTheFileAfterTheUpload) {
    record(statsSessionAt("s1", kStatsDay, "dev-a"));
    runOnce();
    const auto first = ownNames();
    ASSERT_EQ(first.size(), 1u);
    // 6 characters for "dev-a~", 16 for the hash and 8 for ".json.gz" make 30.
    EXPECT_EQ(first[0].size(), std::string("dev-a~").size() + 16 + std::string(".json.gz").size());

    _storage.clearCalls();
    runOnce();
    EXPECT_EQ(ownNames(), first);
    // With the same sessions the name comes out the same, and finding it in the listing is enough:
    // no upload, and no download of the device's own file.
    EXPECT_EQ(_storage.calls(), std::vector<std::string>{"list stats"});

    record(statsSessionAt("s2", kStatsDay + 60000, "dev-a"));
    _storage.clearCalls();
    runOnce();
    const auto second = ownNames();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], first[0]);
    // The order is part of the check: the upload comes before the deletion, so other devices can
    // find a statistics file at any moment in between.
    EXPECT_EQ(_storage.calls(),
              (std::vector<std::string>{"list stats", "create stats/" + second[0], "delete " + first[0]}));
    EXPECT_EQ(ownPayload().sessions().size(), 2u);
}

TEST_F(StatsSyncTest, OtherDevicesSessionsArriveOnceAndTheirFilesAreNotFetchedAgain) {
    const auto s1 = statsSessionAt("s1", kStatsDay);
    const auto s2 = statsSessionAt("s2", kStatsDay + 1000);
    // dev-b brings s1 and s2, dev-c brings s2 again, and the uuid decides: two sessions, not
    // three.
    auto fromB = putPayload("dev-b", std::nullopt, {s1, s2}, {{"dev-b", "Tablet", DateTime::fromMillisecondsSinceEpoch(kStatsDay, true)}});
    // The same session in a third device's file: added once.
    auto fromC = putPayload("dev-c", std::nullopt, {s2});
    EXPECT_TRUE(runOnce().failures.empty());
    EXPECT_EQ(localUuids(), (std::vector<std::string>{"s1", "s2"}));
    const JsonValue stored = memo();
    const JsonValue* seen = stored.find("seen");
    ASSERT_NE(seen, nullptr);
    std::vector<std::string> expected{fromB.name, fromC.name};
    // The memo keeps its names sorted, while the hashes in the two names are not known here, so
    // the expected list is sorted as well.
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(seen->size(), 2u);
    EXPECT_EQ(seen->asList()[0].asString(), expected[0]);
    EXPECT_EQ(seen->asList()[1].asString(), expected[1]);
    // This device recorded nothing itself; its file holds the sessions taken from the others.
    EXPECT_EQ(ownPayload().sessions().size(), 2u);

    _storage.clearCalls();
    runOnce();
    // Both names are in "seen", so the listing alone settles that there is nothing new to fetch.
    EXPECT_EQ(_storage.countCalls("download"), 0u);
}

TEST_F(StatsSyncTest, AResetTimeTravelsDeletesEarlierSessionsAndStays) {
    // In UTC, "old" is at 11:00, the reset at 12:00, "new" at 13:00 and "b-new" at 14:00, so just
    // "old" falls before the reset.
    record(statsSessionAt("old", kStatsDay - 3600000, "dev-a"));
    record(statsSessionAt("new", kStatsDay + 3600000, "dev-a"));
    const DateTime reset = DateTime::fromMillisecondsSinceEpoch(kStatsDay, true);
    putPayload("dev-b", reset, {statsSessionAt("b-new", kStatsDay + 7200000)});
    runOnce();
    EXPECT_EQ(localUuids(), (std::vector<std::string>{"b-new", "new"}));
    // The reset came from dev-b's file and is now in this device's own, which is how it reaches
    // further devices.
    ASSERT_TRUE(ownPayload().resetAt());
    EXPECT_EQ(ownPayload().resetAt()->instant(), reset.instant());
    EXPECT_EQ(memo().find("reset")->asString(), "2024-06-01T12:00:00.000Z");

    // A later file without a reset time does not undo it.
    putPayload("dev-c", std::nullopt, {statsSessionAt("c-old", kStatsDay - 60000), statsSessionAt("c-new", kStatsDay + 60000)});
    runOnce();
    EXPECT_EQ(localUuids(), (std::vector<std::string>{"b-new", "c-new", "new"}));
    EXPECT_EQ(ownPayload().resetAt()->instant(), reset.instant());
}

TEST_F(StatsSyncTest, AFileThatDoesNotReadIsSkippedSilentlyAndTriedAgain) {
    const std::string good = StatsPayload::encode(StatsPayload(std::nullopt, {statsSessionAt("s1", kStatsDay)}, {}));
    struct Case {
        std::string what;
        std::string bytes;
    };
    // Each case fails at a later stage than a plain glance suggests: the compression, the text
    // encoding, the JSON shape, and finally a well-formed object whose format number is 2.
    const std::vector<Case> cases = {
        {"not gzip", good},
        {"a cut gzip", syncGzip(good).substr(0, 20)},
        {"not UTF-8", syncGzip("{\"format\":1,\"sessions\":[\"\xff\"]}")},
        {"not an object", syncGzip("[1,2]")},
        {"a newer format", syncGzip(R"({"format":2,"sessions":[],"devices":[]})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The storage is new for each case but the database is shared by all of them. The file
        // name is the same each time, so a case that wrongly entered it in "seen" would make the
        // following ones skip their download.
        _storage = FakeSyncStorage();
        auto file = _storage.put("stats", "dev-b~0123456789abcdef.json.gz", c.bytes);
        EXPECT_TRUE(runOnce().failures.empty());
        EXPECT_EQ(memo().find("seen")->size(), 0u);
        _storage.clearCalls();
        runOnce();
        // Still fetched on the second run, because a file that could not be read is not remembered
        // as seen.
        EXPECT_EQ(_storage.countCalls("download dev-b~"), 1u);
    }
}

TEST_F(StatsSyncTest, StorageFailuresBecomeLinesAndStopWhereTheyMust) {
    record(statsSessionAt("s1", kStatsDay, "dev-a"));
    runOnce();
    const auto first = ownNames();
    record(statsSessionAt("s2", kStatsDay + 1000, "dev-a"));
    auto other = putPayload("dev-b", std::nullopt, {statsSessionAt("b1", kStatsDay)});

    _storage.failNext(Op::list, "list stats: Drive non risponde (errore 500) [http:500]", true);
    // The step's name comes twice: once as the prefix StatsSync puts before a failure, once in the
    // storage's own message. Without a listing the run ends there, and the new session s2 is not
    // uploaded.
    EXPECT_EQ(runOnce().failures,
              std::vector<std::string>{"list stats: list stats: Drive non risponde (errore 500) [http:500]"});
    EXPECT_EQ(ownNames(), first);

    // Both failures are set for one run: the download that fails does not keep the run from trying
    // its own upload.
    _storage.failNext(Op::download, "download " + other.name + ": rotto", false);
    _storage.failNext(Op::create, "create stats/x: pieno", false);
    auto result = runOnce();
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_EQ(result.failures[0], "download stats " + other.name + ": download " + other.name + ": rotto");
    // The new file's hash is not known here, so just the start of the line is compared.
    EXPECT_EQ(result.failures[1].rfind("create stats dev-a~", 0), 0u) << result.failures[1];
    EXPECT_EQ(ownNames(), first);  // the old file stays when the new one failed
    EXPECT_EQ(_storage.countCalls("delete"), 0u);

    // The earlier failures are used up, so this run fetches b1 and uploads the new file. Just the
    // removal of the old one fails, which leaves two files of this device and all three sessions
    // in the library.
    _storage.failNext(Op::remove, "delete " + first[0] + ": no", false);
    result = runOnce();
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0], "delete stats " + first[0] + ": delete " + first[0] + ": no");
    EXPECT_EQ(ownNames().size(), 2u);
    EXPECT_EQ(localUuids(), (std::vector<std::string>{"b1", "s1", "s2"}));
}

TEST(StatsSyncNames, OnlyDeviceTildeHashNamesAreStatisticsFiles) {
    // A name needs exactly one tilde with text on both sides and the ending ".json.gz". The part
    // after the tilde is not checked for length or hex digits, so "a~b.json.gz" belongs to device
    // "a".
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"dev~0123456789abcdef.json.gz", "dev"},
        {"a~b.json.gz", "a"},
        {"dev~01~23.json.gz", std::nullopt},
        {"~0123456789abcdef.json.gz", std::nullopt},
        {"dev~.json.gz", std::nullopt},
        {"dev0123456789abcdef.json.gz", std::nullopt},
        {"dev~0123456789abcdef.json", std::nullopt},
        {".json.gz", std::nullopt},
    };
    for (const auto& [name, device] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(StatsSync::deviceOf(name), device);
    }
    // The 16 digits are the start of the SHA-256 of the two bytes "{}".
    EXPECT_EQ(StatsSync::fileNameOf("dev", "{}"), "dev~44136fa355b3678a.json.gz");
}

TEST(StatsSyncNames, DatesReadAsUtcMomentsOrNone) {
    // 14:00 at an offset of +02:00 is 12:00 UTC, the same moment as kStatsDay.
    EXPECT_EQ(StatsSync::date(JsonValue("2024-06-01T14:00:00+02:00"))->instant(),
              DateTime::fromMillisecondsSinceEpoch(kStatsDay, true).instant());
    EXPECT_EQ(StatsSync::date(JsonValue("2024-06-01T12:00:00.000Z"))->instant(),
              DateTime::fromMillisecondsSinceEpoch(kStatsDay, true).instant());
    // A number gives none even when it is the right count of milliseconds, since just text is
    // read. 30 February is refused rather than carried over into March.
    for (const JsonValue& value : {JsonValue("yesterday"), JsonValue(), JsonValue(std::int64_t(kStatsDay)),
                                   JsonValue("2024-02-30T00:00:00Z")}) {
        EXPECT_FALSE(StatsSync::date(value));
    }
}

}  // namespace
}  // namespace bramet
