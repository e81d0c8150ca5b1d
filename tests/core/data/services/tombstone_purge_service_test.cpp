/*
 * Runs the purge of soft-deleted rows against a real library file with the clock fixed at one
 * instant. Each test inserts rows whose deleted_at lies a chosen number of days before that
 * instant, runs the service, and checks both the returned count and the rows left. NoticeLog
 * listens on the same database to show whether a run announced changes. Two jobs are covered:
 * removing rows past the retention time, and emptying the text of deleted versions sooner than
 * that. The last test runs both through the startup routine and reads the log.
 */
#include "core/data/services/tombstone_purge_service.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "../database_test_support.hpp"
#include "core/data/database/date_time_codec.hpp"
#include "core/logging/app_logger.hpp"
#include "support/log_capture.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;
using test::LibraryFile;

// 2024-06-15T12:00:00Z
const DateTime kNowLocal = DateTime::fromMillisecondsSinceEpoch(1'718'452'800'000, false);

// Gives the stored text of the instant that many days before kNowLocal, with fractions of a day
// allowed. daysAgo(90) is 2024-03-17 12:00 UTC, written as 21:00 local time under the fixture's
// Tokyo zone; with utc set, the same instant is written as UTC.
std::string daysAgo(double days, bool utc = false) {
    auto instant = kNowLocal.instant() - std::chrono::microseconds(static_cast<std::int64_t>(days * 86'400'000'000.0));
    return dateTimeToSql(utc ? DateTime::utc(instant) : DateTime::local(instant));
}

// Records the table sets of the change notices that reach a watch.
class NoticeLog {
public:
    // The tables are recorded in the accepts filter, not in the result callback, so nothing here
    // has to iterate the private context. The filter returns false after noting the tables, as the
    // log wants just their names.
    explicit NoticeLog(AppDatabase& db) : _context(g_main_context_new()) {
        WatchOptions options;
        options.context = _context;
        options.accepts = [this](const TableSet& tables) {
            std::lock_guard lock(_mutex);
            for (const auto& t : tables) _seen.insert(t);
            return false;
        };
        _handle = db.watch<int>(TableSet{"scores", "songs", "collections", "setlists", "tags", "setlist_tags"},
                                [](DatabaseSession&) { return 0; }, [](Outcome<int>) {}, options);
    }
    ~NoticeLog() {
        // Cancelled before the members go away, because the accepts filter holds a pointer to this
        // object and writes to _seen.
        _handle.cancel();
        g_main_context_unref(_context);
    }
    TableSet seen() {
        std::lock_guard lock(_mutex);
        return _seen;
    }

private:
    GMainContext* _context;
    WatchHandle _handle;
    std::mutex _mutex;
    TableSet _seen;
};

class TombstonePurgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = file.openMain();
    }

    void exec(const std::string& sql, const std::vector<SqlValue>& args = {}) { test::execute(*db, sql, args); }
    std::int64_t count(const std::string& sql, const std::vector<SqlValue>& args = {}) {
        return test::count(*db, sql, args);
    }
    // Without a deletedAt the row gets SQL NULL there and counts as live. The 'x' dates are
    // fillers: these tests turn on deleted_at.
    void song(int id, std::optional<std::string> deletedAt, int collection = 1) {
        exec("INSERT INTO songs (id, uuid, title, collection_id, created_at, updated_at, deleted_at) VALUES "
             "(?, ?, 'S', ?, 'x', 'x', ?)",
             {std::int64_t{id}, "song" + std::to_string(id), std::int64_t{collection},
              deletedAt ? SqlValue(*deletedAt) : SqlValue(SqlNull{})});
    }
    void version(int id, int songId, std::optional<std::string> deletedAt) {
        exec("INSERT INTO scores (id, uuid, song_id, content_type, text_raw_chord_pro, created_at, updated_at, "
             "deleted_at) VALUES (?, ?, ?, 'chordPro', '[C]x', 'x', 'x', ?)",
             {std::int64_t{id}, "score" + std::to_string(id), std::int64_t{songId},
              deletedAt ? SqlValue(*deletedAt) : SqlValue(SqlNull{})});
    }
    // The fixed clock puts the cut-off at an exact instant, so rows can be placed a second to
    // either side of it.
    TombstonePurgeService service() {
        return TombstonePurgeService(*db, TombstonePurgeService::kDefaultRetention, [] { return kNowLocal; });
    }

    // The zone comes first so that it is set before the library opens and before daysAgo writes
    // local texts. db is declared after file and is therefore destroyed before it, closing the
    // database while its file still exists.
    test::ScopedTimeZone zone{"Asia/Tokyo"};
    LibraryFile file;
    std::unique_ptr<AppDatabase> db;
};

TEST_F(TombstonePurgeTest, NothingExpiredRemovesNothingAndNotifiesNobody) {
    song(1, daysAgo(89));
    version(1, 1, daysAgo(89));
    song(2, std::nullopt);
    NoticeLog notices(*db);
    EXPECT_EQ(service().purge().get(), 0);
    // One more empty session runs to its end before the log is read, so that the check doesn't
    // come straight after the purge.
    db->run([](DatabaseSession&) {}).get();
    EXPECT_TRUE(notices.seen().empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM scores"), 1);
}

TEST_F(TombstonePurgeTest, ExpiredVersionGoesWithItsDependentsAndFreesItsSong) {
    song(1, daysAgo(91));
    version(1, 1, daysAgo(91));
    exec("INSERT INTO score_settings (score_id, capo, updated_at) VALUES (1, 2, 'x')");
    exec("INSERT INTO annotations (score_id, strokes, updated_at) VALUES (1, x'00', 'x')");
    exec("INSERT INTO listen_cues (score_id, media_url, cues, updated_at) VALUES (1, 'u', '[]', 'x')");
    exec("INSERT INTO setlists (id, uuid, name, created_at, updated_at) VALUES (1, 'l1', 'Gig', 'x', 'x')");
    exec("INSERT INTO setlist_items (uuid, setlist_id, score_id, sort_order) VALUES ('i1', 1, 1, 0)");
    NoticeLog notices(*db);
    // The count is 2, the version and its song: rows that hang on the version are removed but not
    // counted. The song can go in the same run only if its version is gone by the time the song is
    // judged. The setlist itself is live and stays; it loses just its item.
    EXPECT_EQ(service().purge().get(), 2);
    for (const char* table : {"scores", "songs", "score_settings", "annotations", "listen_cues", "setlist_items"}) {
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM setlists"), 1);
    auto seen = notices.seen();
    EXPECT_TRUE(seen.contains("scores"));
    EXPECT_TRUE(seen.contains("songs"));
}

// Being past the retention time is not enough for a parent row. Song 1 is held by a live version,
// song 2 by a version deleted 10 days ago, and collection 2 by the setlist that names it. Nothing
// refers to collection 3, so it goes.
TEST_F(TombstonePurgeTest, KeepsSongsWithVersionsAndCollectionsInUse) {
    song(1, daysAgo(100));
    version(1, 1, std::nullopt);  // live version
    song(2, daysAgo(100));
    version(2, 2, daysAgo(10));  // recent tombstone
    exec("INSERT INTO collections (id, uuid, numbered, position, created_at, updated_at, deleted_at) VALUES "
         "(2, 'c2', 0, 0, 'x', 'x', ?), (3, 'c3', 0, 0, 'x', 'x', ?)",
         {daysAgo(100), daysAgo(100)});
    exec("INSERT INTO setlists (id, uuid, name, collection_id, created_at, updated_at) VALUES "
         "(1, 'l1', 'Gig', 2, 'x', 'x')");
    EXPECT_EQ(service().purge().get(), 1);  // collection 3 only
    EXPECT_EQ(count("SELECT COUNT(*) FROM songs"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM collections WHERE id = 2"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM collections WHERE id = 3"), 0);
}

TEST_F(TombstonePurgeTest, ComparesInstantsNotTexts) {
    // The cut-off reads 21:00 on 17 March in Tokyo time. An hour later, stored in UTC, reads 13:00
    // on the same day and would sort before it, yet that row must stay.
    const std::string cutoff = daysAgo(90);
    struct Case {
        const char* name;
        std::string deletedAt;
        bool removed;
    };
    // In Tokyo (+09:00) the UTC text of an instant sorts before the local
    // text of an earlier instant, so a text comparison gets these wrong.
    const Case cases[] = {
        {"exactly at the cut-off", cutoff, false},
        {"one hour after the cut-off, stored in UTC", daysAgo(90.0 - 1.0 / 24, true), false},
        {"one hour before the cut-off, stored in UTC", daysAgo(90.0 + 1.0 / 24, true), true},
        {"a second before the cut-off, stored local", daysAgo(90.0 + 1.0 / 86400), true},
    };
    int id = 1;
    for (const auto& c : cases) {
        exec("INSERT INTO tags (id, uuid, name, color_index, deleted_at) VALUES (?, ?, ?, 0, ?)",
             {std::int64_t{id}, "t" + std::to_string(id), std::string(c.name), c.deletedAt});
        ++id;
    }
    exec("INSERT INTO tags (id, uuid, name, color_index) VALUES (99, 'live', 'live', 0)");
    // The two rows before the cut-off go. The row exactly at it stays, so the comparison is
    // strict, and tag 99 stays because its deleted_at is NULL.
    EXPECT_EQ(service().purge().get(), 2);
    id = 1;
    for (const auto& c : cases) {
        EXPECT_EQ(count("SELECT COUNT(*) FROM tags WHERE id = ?", {std::int64_t{id++}}), c.removed ? 0 : 1) << c.name;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM tags WHERE id = 99"), 1);
}

TEST_F(TombstonePurgeTest, RemovesOldSetlistsAndFoldersWithTheirLinks) {
    exec("INSERT INTO setlists (id, uuid, name, created_at, updated_at, deleted_at) VALUES (1, 'l1', 'Old', 'x', 'x', ?)",
         {daysAgo(120)});
    exec("INSERT INTO setlist_tags (id, uuid, name, created_at, deleted_at) VALUES (1, 'f1', 'Old', 'x', ?)",
         {daysAgo(120)});
    exec("INSERT INTO setlist_tag_links (setlist_id, tag_id) VALUES (1, 1)");
    // Counts the setlist and the folder; the link between them is removed without being counted.
    EXPECT_EQ(service().purge().get(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM setlist_tag_links"), 0);
}

TEST_F(TombstonePurgeTest, EmptyTombstoneTextsTouchesOnlyDeletedVersionsWithText) {
    song(1, std::nullopt);
    version(1, 1, daysAgo(1));
    version(2, 1, daysAgo(1));
    exec("UPDATE scores SET text_raw_chord_pro = NULL, search_text = 'kept', has_tab = 1 WHERE id = 2");
    version(3, 1, daysAgo(1));
    exec("UPDATE scores SET text_raw_chord_pro = NULL, search_text = NULL WHERE id = 3");
    version(4, 1, std::nullopt);
    auto purge = service();
    // Versions 1 and 2 are counted: 1 still has its ChordPro text, 2 has lost that but keeps a
    // search text. Version 3 has neither left, so it is skipped, and version 4 is live. has_tab is
    // reset along with the texts, as version 2 shows.
    EXPECT_EQ(purge.emptyTombstoneTexts().get(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM scores WHERE text_raw_chord_pro IS NULL AND search_text IS NULL AND "
                    "has_tab = 0 AND id IN (1, 2, 3)"),
              3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM scores WHERE id = 4 AND text_raw_chord_pro IS NOT NULL"), 1);
    // Opened after the first run so that its notices aren't recorded. The second run finds nothing
    // to empty and must stay silent.
    NoticeLog notices(*db);
    EXPECT_EQ(purge.emptyTombstoneTexts().get(), 0);
    db->run([](DatabaseSession&) {}).get();
    EXPECT_TRUE(notices.seen().empty());
}

// A deletion whose "Undo" may still be showing (in this window or in
// another app on the library) keeps its text: emptying it would bring the
// song back blank.
TEST_F(TombstonePurgeTest, EmptyTombstoneTextsLeavesDeletionsThatMayStillBeUndone) {
    struct Case {
        const char* what;
        double days;
        bool utc;
        bool emptied;
    };
    // Days are the unit of daysAgo, so a minute is 1/1440. The cases at 59 and 61 minutes close in
    // on the limit from both sides. The UTC case of two seconds ago reads 11:59:58 beside a local
    // time of 21:00, and would look hours old if the texts were compared.
    constexpr double kMinute = 1.0 / 1440;
    const Case cases[] = {
        {"two seconds ago, Undo showing", 2.0 / 86'400, false, false},
        {"two seconds ago, stamped in UTC", 2.0 / 86'400, true, false},
        {"59 minutes ago", 59 * kMinute, false, false},
        {"61 minutes ago", 61 * kMinute, false, true},
        {"61 minutes ago, stamped in UTC", 61 * kMinute, true, true},
        {"a day ago", 1, false, true},
    };
    song(1, std::nullopt);
    int id = 1;
    for (const auto& c : cases) version(id++, 1, daysAgo(c.days, c.utc));
    // The two rows of 61 minutes and the one of a day.
    EXPECT_EQ(service().emptyTombstoneTexts().get(), 3);
    id = 1;
    for (const auto& c : cases) {
        EXPECT_EQ(count("SELECT COUNT(*) FROM scores WHERE id = ? AND text_raw_chord_pro IS NULL", {std::int64_t{id++}}),
                  c.emptied ? 1 : 0)
            << c.what;
    }
}

TEST_F(TombstonePurgeTest, StartupMaintenanceLogsCountsAndFailures) {
    test::LogCapture log;
    song(1, daysAgo(100));
    version(1, 1, daysAgo(100));
    version(2, 1, daysAgo(1));
    // Version 1 is purged, but song 1 stays because version 2 was deleted only a day ago. That
    // gives one purged row, and version 2's text is the one emptied.
    runStartupTombstoneMaintenance(service()).get();
    // Makes the next purge fail on a missing table. The failure has to end up in the log: an
    // exception out of get() would fail the test. The second run adds just the warning, so a run
    // with nothing to empty writes no line about it.
    exec("DROP TABLE setlist_tags");
    runStartupTombstoneMaintenance(service()).get();
    std::vector<std::string> lines;
    for (const auto& r : log.records()) lines.push_back(std::string(logLevelName(r.level)) + " " + r.line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(logLevelName(LogLevel::info)) + " [Database] Purged 1 expired tombstones");
    EXPECT_EQ(lines[1], std::string(logLevelName(LogLevel::info)) + " [Database] Emptied 1 tombstone texts");
    // rfind with position 0 tests for a prefix, which leaves the error text after the colon free.
    EXPECT_EQ(lines[2].rfind(std::string(logLevelName(LogLevel::warning)) + " [Database] Tombstone purge failed: ", 0),
              0u)
        << lines[2];
}

}  // namespace
}  // namespace bramet
