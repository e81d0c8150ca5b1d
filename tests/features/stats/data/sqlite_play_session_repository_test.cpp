// The play history on a temporary library file: the device rename rule,
// insert-or-ignore, merges (twice, and 1,200 uuids asked 500 at a time),
// deletes before an instant, day ranges and the statistics' totals.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>

#include "core/data/database/date_time_codec.hpp"
#include "core/domain/analytics/analytics_service.hpp"
#include "features/songs/data/score_library_fixture.hpp"
#include "features/stats/data/sqlite_play_session_repository.hpp"

namespace bramet::test {
namespace {

using namespace std::chrono_literals;
using Repo = SqlitePlaySessionRepository;
using Clock = std::chrono::system_clock;

// Reads the fields in whatever zone the process has at the moment of the call. Tests that check
// local days or hours therefore build their History, which sets Rome, before calling this. Month
// and day are the usual ones counted from 1.
Clock::time_point localAt(int year, int month, int day, int hour, int minute = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&tm));
}

// The cast goes to the microseconds that DateTime::local is given here; the system clock may tick
// more finely.
DateTime localDate(Clock::time_point t) {
    return DateTime::local(std::chrono::time_point_cast<std::chrono::microseconds>(t));
}

// Takes the start time, local day and local hour from the same instant so that they agree. Score
// and device stay null unless given, which is how a session without either is recorded.
PlaySession sessionAt(std::string uuid, Clock::time_point start, std::chrono::seconds duration,
                      std::optional<std::string> score = std::nullopt, std::optional<std::string> device = std::nullopt) {
    PlaySession s;
    s.uuid = std::move(uuid);
    s.scoreUuid = std::move(score);
    s.deviceUuid = std::move(device);
    s.startedAt = localDate(start);
    s.localDay = localDayOf(start);
    s.localHour = playLocalHour(start);
    s.duration = duration;
    return s;
}

// A fresh library in a fixed zone. Each helper runs on the library's database and waits for the
// result, so a test reads as plain sequential code.
struct History {
    // Must come before the library: members are built in order and destroyed in reverse, so the
    // zone is set for the library's whole life.
    ScopedTimeZone zone{"Europe/Rome"};
    ScoreLibrary lib;

    // Blocks in get() until fn has run, which makes it fine for callers to capture locals by
    // reference. An exception from fn comes out of get(), as the failing merge below relies on.
    template <typename F>
    auto run(F fn) {
        return lib.db->run([fn](DatabaseSession& s) mutable { return fn(s); }).get();
    }
    void record(const PlaySession& s, std::optional<std::string> name = std::nullopt) {
        run([s, name](DatabaseSession& db) { Repo::recordIn(db, s, name); });
    }
    std::vector<PlayDevice> devices() {
        return run([](DatabaseSession& db) { return Repo::allDevicesIn(db); });
    }
    std::int64_t sessions() {
        return run([](DatabaseSession& db) { return Repo::countIn(db); });
    }
};

// The device row follows the latest session: a later start moves the seen time and also the name
// if one is given. At an equal instant the greater name stays, "Laptop" < "Studio" < "Zed", so the
// outcome does not depend on which of the two arrives first.
TEST(SqlitePlaySessionRepositoryTest, DeviceRenameRule) {
    // Worked out before a History sets its zone, which does no harm here: the checks compare
    // instants and not local days.
    const auto ten = localAt(2026, 3, 10, 10);
    const struct {
        const char* name;
        Clock::time_point at;
        std::string given;
        std::string expectedName;
        Clock::time_point expectedSeen;
    } cases[] = {
        {"an earlier session changes nothing", localAt(2026, 3, 10, 9), "Laptop", "Studio", ten},
        {"a later one renames and moves the time", localAt(2026, 3, 10, 11), "Laptop", "Laptop",
         localAt(2026, 3, 10, 11)},
        {"same instant: the smaller name loses", ten, "Laptop", "Studio", ten},
        {"same instant: the greater name wins", ten, "Zed", "Zed", ten},
        {"a later session without a name keeps it", localAt(2026, 3, 10, 12), "", "Studio",
         localAt(2026, 3, 10, 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        History h;
        h.record(sessionAt("first", ten, 60s, std::nullopt, "dev"), "Studio");
        // Same device under a new session uuid; a repeated uuid would test the duplicate rule
        // instead of the rename.
        h.record(sessionAt("second", c.at, 60s, std::nullopt, "dev"), c.given);
        auto devices = h.devices();
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(devices[0].name, c.expectedName);
        EXPECT_TRUE(devices[0].lastSeenAt.isSameInstant(localDate(c.expectedSeen)));
    }
}

TEST(SqlitePlaySessionRepositoryTest, RecordingKeepsWhatIsStoredAndNamesNewDevices) {
    History h;
    const auto t = localAt(2026, 3, 10, 10);
    h.record(sessionAt("a", t, 90s, "v1", "dev-uuid"), "");
    // The same uuid again: no change, no failure.
    h.record(sessionAt("a", t, 900s, "v2", "dev-uuid"), "Other");
    // No device: stored with a null key.
    h.record(sessionAt("b", t, 45s));
    EXPECT_EQ(h.sessions(), 2);
    auto devices = h.devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, "dev-uuid") << "an empty name takes the uuid";
    auto all = h.run([](DatabaseSession& db) { return Repo::allSessionsIn(db); });
    ASSERT_EQ(all.size(), 2u);
    // Both sessions start at the same instant, so the test finds them by uuid and does not count
    // on their order.
    const auto& a = all[0].uuid == "a" ? all[0] : all[1];
    const auto& b = all[0].uuid == "a" ? all[1] : all[0];
    EXPECT_EQ(a.duration, 90s);
    EXPECT_EQ(a.scoreUuid, "v1");
    EXPECT_EQ(a.deviceUuid, "dev-uuid");
    EXPECT_EQ(a.localDay, "2026-03-10");
    EXPECT_EQ(a.localHour, 10);
    EXPECT_FALSE(b.deviceUuid);
    auto byDevice = h.run([](DatabaseSession& db) { return Repo::usageByDeviceIn(db); });
    // Sessions without a device get an entry of their own with no name, so their 45 s are not lost
    // from the statistics.
    ASSERT_EQ(byDevice.size(), 2u);
    EXPECT_EQ(byDevice[0].name, "dev-uuid");
    EXPECT_EQ(byDevice[1].name, std::nullopt);
    EXPECT_EQ(byDevice[1].total, 45s);
    EXPECT_EQ(byDevice[1].sessions, 1);
}

// Counts how many lookups of known uuids run while body does its work. SQLite reports each
// statement as it starts, so the count shows how many chunks were asked, which the merge's result
// cannot show.
int countUuidQueries(sqlite3* db, std::function<void()> body) {
    // Static because the trace callback is passed as a plain C function pointer and so cannot
    // capture a local. It is reset at each call.
    static int seen;
    seen = 0;
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void*, void* stmt, void*) -> int {
            // The statement's text with its placeholders and not the bound values, so every chunk
            // begins alike whatever uuids it holds.
            const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
            if (sql && std::string_view(sql).starts_with("SELECT uuid FROM play_sessions WHERE uuid IN")) ++seen;
            return 0;
        },
        nullptr);
    body();
    // An empty event mask switches tracing off, so statements run later are not counted.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return seen;
}

TEST(SqlitePlaySessionRepositoryTest, MergeAddsOnlyWhatIsNewInOneTransaction) {
    History h;
    const auto t = localAt(2026, 1, 5, 20);
    std::vector<PlaySession> incoming;
    // One minute apart, so the 1,200 sessions spread over 20 hours; they share the version "v" and
    // the device "far".
    for (int i = 0; i < 1200; ++i) incoming.push_back(sessionAt("m" + std::to_string(i), t + i * 1min, 60s, "v", "far"));
    // Names a device that is missing from the list below, so the merge has to create that device
    // from the session alone.
    incoming.push_back(sessionAt("only-from-session", t, 60s, std::nullopt, "unnamed"));
    std::vector<PlayDevice> devices{{"far", "Tablet", localDate(t)}};

    // An empty merge is valid and adds nothing.
    EXPECT_EQ(h.run([](DatabaseSession& db) { return Repo::mergeIn(db, {}, {}); }), 0);
    std::int64_t added = 0;
    const int queries = h.run([&](DatabaseSession& db) {
        // The trace needs the raw connection, so the counting wraps the merge inside the same run.
        return countUuidQueries(db.raw(), [&] { added = Repo::mergeIn(db, incoming, devices); });
    });
    EXPECT_EQ(added, 1201);
    // 500 + 500 + 201 uuids make three queries.
    EXPECT_EQ(queries, 3) << "1,201 uuids go in chunks of 500";
    // The same input again adds nothing, since each uuid is already stored.
    EXPECT_EQ(h.run([&](DatabaseSession& db) { return Repo::mergeIn(db, incoming, devices); }), 0);
    EXPECT_EQ(h.sessions(), 1201);
    auto stored = h.devices();
    ASSERT_EQ(stored.size(), 2u);
    for (const auto& d : stored) {
        // A device known just from a session takes its uuid as its name.
        EXPECT_EQ(d.name, d.uuid == "far" ? "Tablet" : "unnamed");
    }

    // A failing row leaves the history as it was: one transaction.
    auto broken = incoming;
    broken.push_back(sessionAt("new-one", t, 60s));
    // The empty day is what the trigger below looks for, so this row is the one refused.
    broken.back().localDay = "";
    h.run([](DatabaseSession& db) {
        // Fires for an empty local_day alone, so the other rows of the merge go through. ABORT
        // makes the insert fail with an error.
        db.execute("CREATE TRIGGER refuse BEFORE INSERT ON play_sessions WHEN NEW.local_day = '' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    // A valid new row placed ahead of the refused one. Without a rollback it would survive, and
    // the count would be 1,202 instead of 1,201.
    broken.insert(broken.begin(), sessionAt("before-the-failure", t, 60s));
    EXPECT_THROW(h.run([&](DatabaseSession& db) { return Repo::mergeIn(db, broken, {}); }), std::exception);
    EXPECT_EQ(h.sessions(), 1201);
}

// The limit is exclusive: one second before the cut goes, the cut itself stays.
TEST(SqlitePlaySessionRepositoryTest, DeleteBeforeKeepsTheInstantItselfAndTheDevices) {
    History h;
    const auto cut = localAt(2026, 2, 1, 12);
    h.record(sessionAt("old", cut - 1s, 60s, std::nullopt, "gone"), "Old phone");
    h.record(sessionAt("at", cut, 60s));
    h.record(sessionAt("later", cut + 1h, 60s));
    // A stored UTC text of an earlier instant still counts as earlier.
    h.run([&](DatabaseSession& db) {
        // Rome is one hour ahead of UTC in February, so 11:59:59 local is now stored as 10:59:59
        // UTC. It is the same instant in the other form, and it must still be found.
        db.execute("UPDATE play_sessions SET started_at = ? WHERE uuid = 'old'",
                   {dateTimeToSql(localDate(cut - 1s).toUtc())});
    });
    const auto deleted = h.run([&](DatabaseSession& db) { return Repo::deleteBeforeIn(db, localDate(cut)); });
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(h.sessions(), 2);
    // The device's only session was deleted, yet its row stays.
    EXPECT_EQ(h.devices().size(), 1u);
}

// The sums are 600 + 300 + 3,600 + 45 = 4,545 s for everything and 4,500 s for March, which leaves
// out the 45 s of 28 February.
TEST(SqlitePlaySessionRepositoryTest, TotalsByDayRangeHourAndDay) {
    History h;
    h.record(sessionAt("a", localAt(2026, 3, 1, 21, 10), 600s));
    h.record(sessionAt("b", localAt(2026, 3, 1, 21, 50), 300s));
    h.record(sessionAt("c", localAt(2026, 3, 31, 23, 59), 3600s));  // counts on the 31st, hour 23
    h.record(sessionAt("d", localAt(2026, 2, 28, 8), 45s));

    const struct {
        const char* name;
        // Only the local day of each bound counts. The March range begins at 23:00 on the 1st and
        // still includes the sessions from 21:10 and 21:50; it ends at 00:00 on the 31st and still
        // includes the one from 23:59.
        std::optional<Clock::time_point> first, last;
        std::chrono::seconds total;
    } ranges[] = {
        {"everything", std::nullopt, std::nullopt, 4545s},
        {"March, both ends inclusive", localAt(2026, 3, 1, 23), localAt(2026, 3, 31, 0), 4500s},
        {"from the 2nd", localAt(2026, 3, 2, 12), std::nullopt, 3600s},
        {"nothing in range", localAt(2026, 4, 1, 12), std::nullopt, 0s},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(h.run([&](DatabaseSession& db) { return Repo::totalDurationIn(db, r.first, r.last); }), r.total);
    }
    auto hours = h.run([](DatabaseSession& db) { return Repo::usageByHourIn(db); });
    // Three entries and not 24: hours without play are left out, and the rest come in ascending
    // order.
    ASSERT_EQ(hours.size(), 3u);
    EXPECT_EQ(hours[0].hour, 8);
    EXPECT_EQ(hours[1].hour, 21);
    EXPECT_EQ(hours[1].total, 900s);
    EXPECT_EQ(hours[2].hour, 23);
    auto days = h.run([](DatabaseSession& db) { return Repo::dailyUsageIn(db); });
    // Likewise just the days with play, oldest first.
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].day, "2026-02-28");
    EXPECT_EQ(days[1].day, "2026-03-01");
    EXPECT_EQ(days[1].total, 900s);
    EXPECT_EQ(days[2].day, "2026-03-31");
}

TEST(SqlitePlaySessionRepositoryTest, TopSongsSumVersionsSkipDeletedSongsAndRespectTheRange) {
    History h;
    auto& lib = h.lib;
    const auto song = lib.addSong({.uuid = "s1", .title = "Three versions", .artist = "Band"});
    lib.addVersion(song, {.uuid = "v1"});
    lib.addVersion(song, {.uuid = "v2"});
    lib.addVersion(song, {.uuid = "v3", .deleted = true});
    const auto gone = lib.addSong({.uuid = "s2", .title = "Deleted song", .deleted = true});
    lib.addVersion(gone, {.uuid = "g1"});
    // The song itself is not deleted but has no living version left, so it must be missing from
    // the ranking despite its 4,000 s.
    const auto noLive = lib.addSong({.uuid = "s3", .title = "Only deleted versions"});
    lib.addVersion(noLive, {.uuid = "n1", .deleted = true});
    const auto early = lib.addSong({.uuid = "s4", .title = "Played long ago"});
    lib.addVersion(early, {.uuid = "e1"});

    const auto day = localAt(2026, 3, 20, 18);
    h.record(sessionAt("1", day, 100s, "v1"));
    h.record(sessionAt("2", day, 200s, "v2"));
    h.record(sessionAt("3", day, 300s, "v3"));  // a deleted version still counts for its song
    h.record(sessionAt("4", day, 5000s, "g1"));
    h.record(sessionAt("5", day, 4000s, "n1"));
    // Neither this session nor the next one leads to a song, so both are missing from the ranking
    // but present in the overall total.
    h.record(sessionAt("6", day, 60s, "missing-version"));
    h.record(sessionAt("7", day, 60s));
    h.record(sessionAt("8", localAt(2026, 2, 18, 9), 50s, "e1"));   // the day before the range
    h.record(sessionAt("9", localAt(2026, 2, 19, 23), 10s, "e1"));  // the range's first day

    auto all = h.run([](DatabaseSession& db) { return Repo::topScoresIn(db, std::nullopt); });
    // The deleted song with 5,000 s and the one without living versions with 4,000 s would come
    // first if they were let in. What remains is 100 + 200 + 300 = 600 s and 50 + 10 = 60 s.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].title, "Three versions");
    EXPECT_EQ(all[0].artist, "Band");
    EXPECT_EQ(all[0].total, 600s);
    EXPECT_EQ(all[1].total, 60s);
    auto since = h.run([](DatabaseSession& db) { return Repo::topScoresIn(db, localAt(2026, 2, 19, 12)); });
    ASSERT_EQ(since.size(), 2u);
    // The session of 18 February falls out, which leaves the 10 s of the 19th.
    EXPECT_EQ(since[1].total, 10s);
    // The deleted song still counts in the other totals.
    EXPECT_EQ(h.run([](DatabaseSession& db) { return Repo::totalDurationIn(db, std::nullopt, std::nullopt); }),
              9780s);
}

TEST(SqlitePlaySessionRepositoryTest, DailyUsageEmitsAgainAfterARecord) {
    History h;
    SqlitePlaySessionRepository repo(*h.lib.db);
    // Declared before the subscription, so it outlives it and the listener does not point at a
    // destroyed object.
    Emissions<std::vector<DailyUsage>> seen;
    auto subscription = repo.watchDailyUsage(seen.listener());
    // The first emission comes without any change, even for an empty history.
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_TRUE(seen.last().empty());
    std::optional<Outcome<std::monostate>> done;
    repo.recordSession(sessionAt("x", localAt(2026, 3, 3, 10), 120s), "Desk",
                       [&](Outcome<std::monostate> o) { done.emplace(std::move(o)); });
    ASSERT_TRUE(seen.waitFor(2));
    ASSERT_EQ(seen.last().size(), 1u);
    EXPECT_EQ(seen.last()[0].day, "2026-03-03");
    EXPECT_EQ(seen.last()[0].total, 120s);
    // The callback may come before or after the second emission, so it is waited for separately
    // and no order is assumed.
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return done.has_value(); }));
    EXPECT_TRUE(done->ok());
}

}  // namespace
}  // namespace bramet::test
