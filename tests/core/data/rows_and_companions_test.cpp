/*
 * Checks the typed layer between C++ records and SQL: rows that hold what was read, companions
 * that hold what to write, and the table objects that check a write and read a result back. A
 * companion field is absent, present with a value, or present with null, and toColumns() turns the
 * present ones into a list of column names and values. The table checks that list before SQL is
 * issued. The first tests work on values alone; the later ones run jobs on an in-memory database.
 */
#include <gtest/gtest.h>

#include "core/data/database/app_database.hpp"
#include "database_test_support.hpp"

namespace bramet {
namespace {

using test::utcTime;

// Keeps the map's order, so comparisons with this list also check the order of the columns.
std::vector<std::string> names(const ColumnMap& map) {
    std::vector<std::string> out;
    for (const auto& entry : map) out.push_back(entry.name);
    return out;
}

// Milliseconds since 1970 in UTC, equal to 2024-03-05T14:07:09.120Z. The 120 ms are there on
// purpose for the checks: a format that stops at seconds would lose them.
const DateTime kRowTime = utcTime(1709647629120);

TEST(RowsAndCompanionsTest, RowColumnMapsLeaveOutNullFields) {
    // Of the eight fields, `name` and `deletedAt` are null and fall out of the map. As an insert
    // this leaves those columns to their defaults instead of writing NULL.
    CollectionRow row{.id = 1, .uuid = "u", .name = std::nullopt, .numbered = true, .position = 2,
                      .createdAt = kRowTime, .updatedAt = kRowTime, .deletedAt = std::nullopt};
    auto map = row.toColumns();
    EXPECT_EQ(names(map), (std::vector<std::string>{"id", "uuid", "numbered", "position", "created_at", "updated_at"}));
    // With `name` gone, index 2 is `numbered` and index 4 is `created_at`: a bool is written as
    // the integer 1, a time as ISO text with milliseconds.
    EXPECT_EQ(std::get<SqlValue>(map[2].value), SqlValue(std::int64_t{1}));
    EXPECT_EQ(std::get<SqlValue>(map[4].value), SqlValue(std::string("2024-03-05T14:07:09.120Z")));

    // Value initialisation leaves `sortBy` empty, so the first map must lack the column; once it
    // is set, the enum is stored by its member name.
    AppSettingsRow settings{};
    settings.updatedAt = kRowTime;
    auto withoutSort = names(settings.toColumns());
    EXPECT_EQ(std::count(withoutSort.begin(), withoutSort.end(), "sort_by"), 0);
    settings.sortBy = ScoreSortField::artist;
    auto withSort = settings.toColumns();
    auto it = std::find_if(withSort.begin(), withSort.end(), [](const auto& e) { return e.name == "sort_by"; });
    ASSERT_NE(it, withSort.end());
    EXPECT_EQ(std::get<SqlValue>(it->value), SqlValue(std::string("artist")));
}

TEST(RowsAndCompanionsTest, CompanionsTellAbsentFromPresentNull) {
    EXPECT_TRUE(ScoresTableCompanion{}.toColumns().empty());
    // Assigning nullopt makes the field present with null, which an update writes as NULL and so
    // clears the column. A field not named here stays absent and its column keeps its value.
    ScoresTableCompanion cleared{.deletedAt = std::nullopt};
    auto map = cleared.toColumns();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].name, "deleted_at");
    EXPECT_TRUE(isPlainNull(map[0].value));

    // Ids that the database assigns and nashville_minor never reach a statement.
    ScoresTableCompanion withId{.id = std::int64_t{5}};
    EXPECT_TRUE(withId.toColumns().empty());
    AppSettingsTableCompanion settings{.nashvilleMinor = std::string("tonic")};
    EXPECT_TRUE(settings.toColumns().empty());
}

TEST(RowsAndCompanionsTest, InsertFormsGiveRequiredValuesAndTheirFixedPresences) {
    // The required values are plain arguments, so a caller cannot forget one; optional fields
    // follow in braces. `deleted_at` appears in the names below although it was not passed: this
    // insert form makes it present by itself.
    auto score = ScoresTableCompanion::insert("v1", 3, ScoreContentType::text, kRowTime, kRowTime, {.bpm = std::int64_t{90}});
    EXPECT_EQ(names(score.toColumns()),
              (std::vector<std::string>{"uuid", "song_id", "bpm", "content_type", "created_at", "updated_at",
                                        "deleted_at"}));
    // A deletion time given by the caller must win over the insert form's own value for that
    // field.
    auto song = SongsTableCompanion::insert("s", "Title", kRowTime, kRowTime, {.deletedAt = kRowTime});
    EXPECT_TRUE(song.deletedAt.present());
    EXPECT_EQ(song.deletedAt.value(), kRowTime);
    // This table has no required column, so its insert form is an empty map.
    EXPECT_EQ(names(SyncLocalStateTableCompanion::insert().toColumns()), std::vector<std::string>{});

    // Present fields of the argument replace those of the copy, and a present null counts: bpm
    // goes from 90 to null and does not fall back to 90. The uuid is absent in the argument and
    // stays "v1".
    auto copy = score.copyWith({.bpm = std::nullopt, .textRawChordPro = std::string("{title: A}")});
    EXPECT_EQ(copy.textRawChordPro.value(), std::optional<std::string>("{title: A}"));
    EXPECT_TRUE(copy.bpm.present());
    EXPECT_EQ(copy.bpm.value(), std::nullopt);
    EXPECT_EQ(copy.uuid.value(), "v1");
}

TEST(RowsAndCompanionsTest, TextForms) {
    struct Case {
        std::string actual;
        std::string expected;
    };
    SyncShadowRowRow shadow{.kind = "song", .uuid = "u", .alive = 1, .seq = 2, .blobs = std::nullopt, .rowJson = "{}"};
    // Rows print bare values, with null for an empty field. Companions wrap each field as
    // Value(...) or Value.absent(), so a log tells a column set to null from one left alone. Enums
    // print with their type name and times in ISO form.
    const Case cases[] = {
        {SongTagRow{3, 7}.toString(), "SongTagRow(songId: 3, tagId: 7)"},
        {SongTagsTableCompanion{.songId = std::int64_t{3}, .tagId = std::int64_t{7}}.toString(),
         "SongTagsTableCompanion(songId: Value(3), tagId: Value(7), rowid: Value.absent())"},
        {SyncTriggerMuteRow{1}.toString(), "SyncTriggerMuteRow(id: 1)"},
        {shadow.toString(), "SyncShadowRowRow(kind: song, uuid: u, alive: 1, seq: 2, blobs: null, rowJson: {})"},
        {TagsTableCompanion{.name = "Rock", .deletedAt = std::nullopt}.toString(),
         "TagsTableCompanion(id: Value.absent(), uuid: Value.absent(), name: Value(Rock), colorIndex: Value.absent(), "
         "deletedAt: Value(null))"},
        {SongMediaLinkRow{.id = 1, .songId = 2, .kind = ScoreMediaKind::youtube, .url = "https://y", .label = {},
                          .position = 0, .createdAt = kRowTime}
             .toString(),
         "SongMediaLinkRow(id: 1, songId: 2, kind: ScoreMediaKind.youtube, url: https://y, label: null, position: 0, "
         "createdAt: 2024-03-05T14:07:09.120Z)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
    // `blobs` is null and left out, and the field rowJson is stored in a column named "row": field
    // and column names need not match.
    EXPECT_EQ(names(shadow.toColumns()), (std::vector<std::string>{"kind", "uuid", "alive", "seq", "row"}));
}

// Blobs are compared by content, not by address. Equal records must also have equal hashes, or a
// hash container would keep both.
TEST(RowsAndCompanionsTest, EqualityAndHash) {
    AnnotationRow a{.scoreId = 1, .strokes = Blob{1, 2, 3}, .updatedAt = kRowTime};
    AnnotationRow b{.scoreId = 1, .strokes = Blob{1, 2, 3}, .updatedAt = kRowTime};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    auto differentByte = b;
    // Same length with one other byte, and below it the same start with one byte more: comparing
    // only the length or only the common part would miss one of the two.
    differentByte.strokes[2] = 4;
    auto longer = b;
    longer.strokes.push_back(0);
    auto localTime = b;
    localTime.updatedAt = kRowTime.toLocal();
    EXPECT_NE(a, differentByte);
    EXPECT_NE(a, longer);
    EXPECT_NE(a, localTime);  // same instant, once UTC and once local

    TagsTableCompanion one{.name = "A", .colorIndex = std::int64_t{1}};
    TagsTableCompanion two{.name = "A", .colorIndex = std::int64_t{1}};
    EXPECT_EQ(one, two);
    EXPECT_EQ(one.hash(), two.hash());
    // An absent field differs from a present one, since the two would write different columns.
    EXPECT_NE(one, (TagsTableCompanion{.name = "A"}));
}

// The check gathers all faults before it throws. The form lacks title and createdAt, and both are
// named in one message, in the order of the table's columns.
TEST(RowsAndCompanionsTest, WriteTestNamesEveryFaultInColumnOrder) {
    SongsTableTable songs;
    SongsTableCompanion form{.uuid = "u", .artist = std::string("A"), .updatedAt = kRowTime};
    try {
        // `true` means an insert, where a missing required column is a fault; the form's text is
        // passed along for the message.
        songs.checkWrite(form.toColumns(), true, form.toString());
        FAIL() << "expected a refusal";
    } catch (const InvalidDataError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Sorry, " + form.toString() +
                      " cannot be used for that because: \n"
                      "\xE2\x80\xA2 title: This value was required, but isn't present\n"
                      "\xE2\x80\xA2 createdAt: This value was required, but isn't present\n");
    }
    // Only present values matter on update.
    EXPECT_TRUE(songs.validateIntegrity(SongsTableCompanion{.artist = std::string("A")}.toColumns(), false).empty());

    // `table` is a reference, so the table objects have to be declared before the array and live
    // as long as it does.
    struct Case {
        const TableInfo& table;
        ColumnMap map;
        bool inserting;
        std::vector<ValidationFailure> expected;
    };
    CollectionsTableTable collections;
    ScoresTableTable scores;
    ScoreSettingsTableTable settings;
    SyncLocalStateTableTable localState;
    const std::string notNull(kNotNullableMessage);
    // A failure is a column name with a message, and an empty list means the write may go on. The
    // first two cases are updates: a NULL is refused there too when the column is present and not
    // nullable. The later ones show what the check lets through.
    const Case cases[] = {
        {songs, {{"title", SqlValue(SqlNull{})}}, false, {{"title", notNull}}},
        {collections, {{"numbered", SqlValue(SqlNull{})}}, false, {{"numbered", notNull}}},
        // Enum columns are left to SQLite.
        {scores,
         {{"uuid", SqlValue(std::string("v"))},
          {"song_id", SqlValue(std::int64_t{1})},
          {"created_at", SqlValue(std::string("t"))},
          {"updated_at", SqlValue(std::string("t"))}},
         true,
         {}},
        // A lone integer key may be left out: SQLite numbers it.
        {settings, {{"updated_at", SqlValue(std::string("t"))}}, true, {}},
        {localState, {}, true, {}},
        // An SQL expression passes whatever it evaluates to.
        {songs, {{"title", SqlExpression{"NULL"}}}, false, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.table.validateIntegrity(c.map, c.inserting), c.expected) << c.table.sqlName();

    // A row record used as an insert form passes.
    SongRow row{.id = 1, .uuid = "u", .title = "T", .createdAt = kRowTime, .updatedAt = kRowTime, .collectionId = 1};
    EXPECT_TRUE(songs.validateIntegrity(row.toColumns(), true).empty());
}

TEST(RowsAndCompanionsTest, RefusedWritesIssueNoSqlAndStopWholeBatches) {
    AppDatabase db(openInMemoryConnection());
    // The title is missing. run() itself returns normally, and the refusal comes out of get(), so
    // a caller that drops the result does not see it.
    auto refused = db.run([&](DatabaseSession& s) {
        return s.insert(db.songsTable(), SongsTableCompanion{.uuid = "u", .createdAt = kRowTime, .updatedAt = kRowTime});
    });
    EXPECT_THROW(refused.get(), InvalidDataError);
    // There is no get() here: the second insert, without name and colour, makes batch() itself
    // throw. The valid "t1" before it must not be stored either.
    EXPECT_THROW(db.batch([&](Batch& b) {
        b.insert(db.tagsTable(), TagsTableCompanion::insert("t1", "Rock", 1));
        b.insert(db.tagsTable(), TagsTableCompanion{.uuid = "t2"});
    }),
                 InvalidDataError);
    // Statements of a batch run in the order they were added: the update finds the "t3" inserted
    // just before it and changes its colour from 2 to 5.
    db.batch([&](Batch& b) {
          b.insert(db.tagsTable(), TagsTableCompanion::insert("t3", "Jazz", 2));
          b.update(db.tagsTable(), TagsTableCompanion{.colorIndex = std::int64_t{5}}, "uuid = ?", {std::string("t3")});
      }).get();
    auto state = db.run([&](DatabaseSession& s) {
                       return std::pair(s.selectAll(db.songsTable()).size(), s.selectAll(db.tagsTable()));
                   }).get();
    EXPECT_EQ(state.first, 0u);
    // One tag in all, "t3", shows that the refused batch left no "t1" behind.
    ASSERT_EQ(state.second.size(), 1u);
    EXPECT_EQ(state.second.front().colorIndex, 5);
}

TEST(RowsAndCompanionsTest, StoredValuesReadBackByTheirKinds) {
    AppDatabase db(openInMemoryConnection());
    auto [rows, bad] = db.run([&](DatabaseSession& s) {
                             s.insert(db.songsTable(), SongsTableCompanion::insert("s", "Song", kRowTime, kRowTime));
                             // The song is the first row of an empty table, so SQLite gives it id
                             // 1, which the score refers to.
                             s.insert(db.scoresTable(), ScoresTableCompanion::insert("v", 1, ScoreContentType::pdf, kRowTime, kRowTime));
                             // The bool check refuses 2; a file written without the check may hold it.
                             EXPECT_THROW(s.execute("UPDATE scores SET has_tab = 2"), SqliteError);
                             // The setting belongs to the connection, so it is switched off again
                             // right after the one update that needs it.
                             s.execute("PRAGMA ignore_check_constraints = ON");
                             s.execute("UPDATE scores SET has_tab = 2, content_type = 'vinyl'");
                             s.execute("PRAGMA ignore_check_constraints = OFF");
                             auto rows = s.selectAll(db.scoresTable());
                             std::string bad;
                             try {
                                 // Every column of the table is present under its name, with
                                 // created_at replaced by NULL. The read therefore fails on the
                                 // value and not on a missing column.
                                 s.selectRowsOf(db.scoresTable(),
                                                "SELECT id, uuid, song_id, version_label, musical_key, bpm, content_type, "
                                                "pdf_local_path, pdf_remote_url, text_raw_chord_pro, search_text, "
                                                "source_url, NULL AS created_at, updated_at, last_accessed_at, deleted_at, "
                                                "instrument, duration_sec, time_signature, notes, has_tab FROM scores");
                             } catch (const RowReadError& e) {
                                 // The text is kept and the exception ends inside the job, so the
                                 // good rows and the message can be returned together.
                                 bad = e.what();
                             }
                             return std::pair(rows, bad);
                         }).get();
    ASSERT_EQ(rows.size(), 1u);
    // A bool column reads as true for a nonzero number, here 2. The unknown name 'vinyl' becomes
    // the fallback member instead of an error, so one odd value does not make the row unreadable.
    EXPECT_TRUE(rows.front().hasTab);
    EXPECT_EQ(rows.front().contentType, ScoreContentType::unloaded);
    EXPECT_EQ(rows.front().createdAt, kRowTime);
    EXPECT_EQ(bad, "Cannot read scores.created_at: NULL in a NOT NULL column");
}

TEST(RowsAndCompanionsTest, UpsertsAndJoinsUnderAPrefix) {
    AppDatabase db(openInMemoryConnection());
    auto result = db.run([&](DatabaseSession& s) {
                        s.upsert(db.appSettingsTable(),
                                 AppSettingsTableCompanion::insert(kRowTime, {.id = std::int64_t{1}, .deviceId = std::string("d1")}));
                        // Same id as above, so this updates the existing row. It writes just the
                        // columns that are present: the theme is set and "d1" from the first call
                        // stays, where replacing the whole row would lose it.
                        s.upsert(db.appSettingsTable(),
                                 AppSettingsTableCompanion::insert(kRowTime, {.id = std::int64_t{1}, .themeMode = std::string("dark")}));
                        s.insert(db.songsTable(), SongsTableCompanion::insert("s", "Song", kRowTime, kRowTime));
                        // The last argument names the prefix: the reader looks for "s.id",
                        // "s.uuid" and so on. The prefix keeps the song's columns apart from those
                        // of a joined table, and the extra c_uuid is ignored.
                        auto joined = s.selectRowsOf(
                            db.songsTable(),
                            "SELECT s.id AS \"s.id\", s.uuid AS \"s.uuid\", s.title AS \"s.title\", s.artist AS "
                            "\"s.artist\", s.cover_art_path AS \"s.cover_art_path\", s.created_at AS \"s.created_at\", "
                            "s.updated_at AS \"s.updated_at\", s.deleted_at AS \"s.deleted_at\", s.collection_id AS "
                            "\"s.collection_id\", s.booklet_number AS \"s.booklet_number\", s.rights_society AS "
                            "\"s.rights_society\", s.ccli AS \"s.ccli\", c.uuid AS c_uuid FROM songs s JOIN collections c "
                            "ON c.id = s.collection_id",
                            {}, "s");
                        return std::pair(s.selectAll(db.appSettingsTable()), joined);
                    }).get();
    ASSERT_EQ(result.first.size(), 1u);
    EXPECT_EQ(result.first.front().deviceId, "d1");
    EXPECT_EQ(result.first.front().themeMode, "dark");
    // Neither upsert set this field, so it shows the column's default.
    EXPECT_FALSE(result.first.front().defaultPdfContinuous);
    ASSERT_EQ(result.second.size(), 1u);
    // No collection was given for the song. The inner join finds it all the same, so its default
    // collection 1 must exist in a new database; otherwise the result would be empty.
    EXPECT_EQ(result.second.front().collectionId, 1);
}

// Typed reads find each column by its name, wherever the statement puts it,
// and a statement run again reads its own rows, more or fewer than before.
TEST(RowsAndCompanionsTest, TypedReadsFindEveryColumnByNameWhereverTheStatementPutsIt) {
    AppDatabase db(openInMemoryConnection());
    const std::string allColumns =
        "id, uuid, title, artist, cover_art_path, created_at, updated_at, deleted_at, collection_id, booklet_number, "
        "rights_society, ccli";
    struct Case {
        const char* what;
        std::string sql;
        std::string error;  // empty: the row reads back whole
    };
    // The first two cases must read the same row whatever the column order. The third leaves out
    // rights_society, a nullable column: that has to be an error and not a null, or a faulty query
    // would pass for an empty field.
    const std::vector<Case> cases = {
        {"the table's order", "SELECT * FROM songs WHERE uuid = 'b'", ""},
        {"reversed, with other columns between",
         "SELECT 7 AS other, ccli, rights_society, booklet_number, collection_id, 'x' AS more, deleted_at, updated_at, "
         "created_at, cover_art_path, artist, title, uuid, id FROM songs WHERE uuid = 'b'",
         ""},
        {"a column missing",
         "SELECT id, uuid, title, artist, cover_art_path, created_at, updated_at, deleted_at, collection_id, "
         "booklet_number, ccli FROM songs WHERE uuid = 'b'",
         "Cannot read songs.rights_society: the result has no such column"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto [rows, error] = db.run([&](DatabaseSession& s) {
                                   // Each case starts from an empty table, since all of them share
                                   // one database.
                                   s.execute("DELETE FROM songs");
                                   s.insert(db.songsTable(), SongsTableCompanion::insert("a", "First", kRowTime, kRowTime));
                                   // The optional columns other than the cover path and deletion
                                   // time get distinct values, so a reader that swapped two of
                                   // them would be caught. Song "a" is there so that the WHERE
                                   // clause has something to exclude.
                                   s.insert(db.songsTable(),
                                            SongsTableCompanion::insert("b", "Second", kRowTime, kRowTime,
                                                                        {.artist = std::optional<std::string>("Artist"),
                                                                         .bookletNumber = std::optional<std::string>("12"),
                                                                         .rightsSociety = std::optional<std::string>("SIAE"),
                                                                         .ccli = std::optional<std::string>("123")}));
                                   std::string error;
                                   std::vector<SongRow> rows;
                                   // Caught inside the job so that the message can be compared; an
                                   // empty text means that the read succeeded.
                                   try {
                                       rows = s.selectRowsOf(db.songsTable(), c.sql);
                                   } catch (const RowReadError& e) {
                                       error = e.what();
                                   }
                                   return std::pair(rows, error);
                               }).get();
        EXPECT_EQ(error, c.error);
        // A refused read gives no rows, so the field checks below apply to the successful cases
        // alone.
        if (!c.error.empty()) continue;
        ASSERT_EQ(rows.size(), 1u);
        // The id is read back through the untyped select rather than written as a number, because
        // the test does not fix which ids SQLite gives after the DELETE.
        const auto expected = db.run([&](DatabaseSession& s) {
                                    return s.select("SELECT " + allColumns + " FROM songs WHERE uuid = 'b'");
                                }).get();
        const SongRow& row = rows.front();
        EXPECT_EQ(row.id, expected.front().readInt("id"));
        EXPECT_EQ(row.uuid, "b");
        EXPECT_EQ(row.title, "Second");
        EXPECT_EQ(row.artist, "Artist");
        EXPECT_EQ(row.coverArtPath, std::nullopt);
        EXPECT_EQ(row.createdAt, kRowTime);
        EXPECT_EQ(row.updatedAt, kRowTime);
        EXPECT_EQ(row.deletedAt, std::nullopt);
        EXPECT_EQ(row.collectionId, 1);
        EXPECT_EQ(row.bookletNumber, "12");
        EXPECT_EQ(row.rightsSociety, "SIAE");
        EXPECT_EQ(row.ccli, "123");
    }

    // One statement, run for three rows, then one, then none, then two.
    auto counts = db.run([&](DatabaseSession& s) {
                        s.execute("DELETE FROM songs");
                        for (const char* uuid : {"a", "b", "c"}) {
                            s.insert(db.songsTable(), SongsTableCompanion::insert(uuid, uuid, kRowTime, kRowTime));
                        }
                        std::vector<std::vector<std::string>> out;
                        // The SQL text stays the same and only the bound value changes: "c"
                        // matches a, b and c, "a" matches a alone, and "b" matches a and b. Rows
                        // left from a longer run would show up in a shorter one.
                        for (const char* upTo : {"c", "a", "", "b"}) {
                            std::vector<std::string> uuids;
                            for (const auto& row : s.selectAll(db.songsTable(), "uuid <= ?", {std::string(upTo)},
                                                               "ORDER BY uuid")) {
                                // uuid and title are equal in each stored song, so a value kept
                                // from another row would show as a mixed pair such as "a/c".
                                uuids.push_back(row.uuid + "/" + row.title);
                            }
                            out.push_back(uuids);
                        }
                        return out;
                    }).get();
    EXPECT_EQ(counts, (std::vector<std::vector<std::string>>{{"a/a", "b/b", "c/c"}, {"a/a"}, {}, {"a/a", "b/b"}}));
}

}  // namespace
}  // namespace bramet
