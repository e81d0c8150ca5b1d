#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/data/database/app_database.hpp"
#include "database_test_support.hpp"
#include "support/golden_file.hpp"

namespace bramet {
namespace {

using test::LibraryFile;

// Writes one line per catalogue entry, its four columns joined by "|". Ordering by rowid makes the
// dump sensitive to the order of the entries as well as to their SQL.
std::string sqliteMasterDump(AppDatabase& db) {
    return db.run([](DatabaseSession& s) {
                 std::string out;
                 for (const auto& row : s.select("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid")) {
                     // SQLite keeps a NULL sql for the indexes it makes by itself for UNIQUE and
                     // PRIMARY KEY constraints. Such a value holds no string and std::get would
                     // throw on it, so the word NULL is written instead and the index still gets
                     // its line.
                     const auto& sql = row.at("sql");
                     out += row.readText("type") + "|" + row.readText("name") + "|" + row.readText("tbl_name") + "|" +
                            (isNull(sql) ? std::string("NULL") : std::get<std::string>(sql)) + "\n";
                 }
                 return out;
             })
        .get();
}

TEST(SchemaTest, FreshFileMatchesTheGoldenDump) {
    LibraryFile file;
    // The file is declared before the handle, so the handle is destroyed first, while the file
    // object still exists.
    auto db = file.openMain();
    std::string dump = sqliteMasterDump(*db);
    auto golden = test::sourceDir() / "tests/fixtures/database/sqlite_master.txt";
    test::expectMatchesGolden(dump, golden);
}

TEST(SchemaTest, FreshFileHasEveryEntityInOrderAndVersion31) {
    LibraryFile file;
    auto db = file.openMain();
    auto [types, version, fk] = db->run([](DatabaseSession& s) {
                                      std::vector<std::pair<std::string, std::string>> entities;
                                      // The filter leaves only entities declared by the schema:
                                      // automatic indexes have no sql, and sqlite_sequence is a
                                      // table SQLite adds by itself once a table uses
                                      // AUTOINCREMENT.
                                      for (const auto& row : s.select(
                                               "SELECT type, name FROM sqlite_master WHERE sql IS NOT NULL "
                                               "AND name <> 'sqlite_sequence' ORDER BY rowid")) {
                                          entities.emplace_back(row.readText("type"), row.readText("name"));
                                      }
                                      auto version = s.select("PRAGMA user_version").front().readInt("user_version");
                                      // Foreign key enforcement belongs to a connection and is not
                                      // stored in the file, so it has to be read through the
                                      // opened database itself. Without it the ON DELETE CASCADE
                                      // clauses would do nothing.
                                      auto fk = s.select("PRAGMA foreign_keys").front().readInt("foreign_keys");
                                      return std::tuple(entities, version, fk);
                                  })
                                  .get();
    std::vector<std::string> expectedNames;
    for (const auto& entity : db->allSchemaEntities()) {
        // get_if returns a pointer to the stored pointer, hence the double step in
        // (*table)->sqlName(). Whatever is not a table must be an index, or std::get in the other
        // branch throws.
        if (const auto* table = std::get_if<const TableInfo*>(&entity)) {
            expectedNames.emplace_back((*table)->sqlName());
        } else {
            expectedNames.emplace_back(std::get<const IndexDefinition*>(entity)->name);
        }
    }
    // 38 is the 23 tables and 15 indexes counted below. Triggers are not part of this list.
    ASSERT_EQ(expectedNames.size(), 38u);
    std::vector<std::string> names;
    int tables = 0, indexes = 0, triggers = 0;
    for (const auto& [type, name] : types) {
        // Triggers are counted but kept out of names, because expectedNames holds only tables and
        // indexes and the two vectors are compared element by element, order included.
        if (type == "trigger") {
            ++triggers;
            continue;
        }
        tables += type == "table";
        indexes += type == "index";
        names.push_back(name);
    }
    EXPECT_EQ(tables, 23);
    EXPECT_EQ(indexes, 15);
    EXPECT_EQ(triggers, 33);
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(version, 31);
    EXPECT_EQ(fk, 1);
}

// The index of items by version came after schema 31 without a version of
// its own, so that older builds still open the file: a library made before
// it gets it at its next opening, and the version stays.
TEST(SchemaTest, ALibraryMadeBeforeTheItemsByVersionIndexGetsItWhenOpened) {
    LibraryFile file;
    auto db = file.openMain();
    // Joins the detail column of the query plan, where SQLite names the index it would use. This
    // proves that the index serves the lookup by score_id, not merely that it exists. The lambda
    // captures db by reference, so after the reopening below it asks the new handle.
    auto planOfItemsByVersion = [&] {
        std::string plan;
        for (const auto& row : db->run([](DatabaseSession& s) {
                                     return s.select("EXPLAIN QUERY PLAN SELECT id FROM setlist_items WHERE score_id = 7");
                                 }).get()) {
            plan += row.readText("detail") + "\n";
        }
        return plan;
    };
    auto indexes = [&] {
        return db->run([](DatabaseSession& s) {
                     return s.select("SELECT COUNT(*) AS n FROM sqlite_master WHERE name = 'idx_setlist_items_score_id'")
                         .front()
                         .readInt("n");
                 }).get();
    };
    EXPECT_NE(planOfItemsByVersion().find("idx_setlist_items_score_id"), std::string::npos);
    // Dropping the index recreates the state of an older library, while user_version stays as it
    // was.
    db->run([](DatabaseSession& s) { s.execute("DROP INDEX idx_setlist_items_score_id"); }).get();
    EXPECT_EQ(indexes(), 0);
    // The old handle must go before the next openMain, so that the file is really opened anew.
    // Neither lambda may be called until db is assigned again.
    db.reset();

    db = file.openMain();
    EXPECT_EQ(indexes(), 1);
    EXPECT_NE(planOfItemsByVersion().find("idx_setlist_items_score_id"), std::string::npos);
    auto version = db->run([](DatabaseSession& s) {
                         return s.select("PRAGMA user_version").front().readInt("user_version");
                     }).get();
    EXPECT_EQ(version, 31);
}

TEST(SchemaTest, FreshFileHoldsOnlyTheDefaultCollection) {
    LibraryFile file;
    // A fixed clock makes the creation time predictable: 1709647629120 milliseconds after the
    // epoch is 2024-03-05T14:07:09.120Z, the text expected in created_at below.
    auto db = file.openMain({.clock = [] { return DateTime::fromMillisecondsSinceEpoch(1709647629120, false); }});
    auto collections = db->run([&](DatabaseSession& s) { return s.selectAll(db->collectionsTable()); }).get();
    // Stops the test here if the count is wrong, since front() on an empty vector is undefined.
    ASSERT_EQ(collections.size(), 1u);
    const auto& c = collections.front();
    EXPECT_EQ(c.id, 1);
    EXPECT_EQ(c.uuid, "2b6a1c8e-5f0d-4c3a-9e7b-0d1e6f4a7c21");
    EXPECT_EQ(c.name, std::nullopt);
    EXPECT_FALSE(c.numbered);
    EXPECT_EQ(c.position, 0);
    // Written as UTC text, read back as UTC.
    EXPECT_EQ(c.createdAt, test::utcTime(1709647629120));
    auto raw = db->run([](DatabaseSession& s) { return s.select("SELECT created_at FROM collections").front().readText("created_at"); }).get();
    EXPECT_EQ(raw, "2024-03-05T14:07:09.120Z");
    // Counts cannot be negative, so a sum of 0 means that each of the three tables is empty.
    auto counts = db->run([](DatabaseSession& s) {
                        return s.select("SELECT (SELECT count(*) FROM songs) + (SELECT count(*) FROM scores) + "
                                        "(SELECT count(*) FROM tags) AS n")
                            .front()
                            .readInt("n");
                    }).get();
    EXPECT_EQ(counts, 0);
    // The triggers exist before the default collection is written, so it is
    // the one mark of a fresh file.
    auto dirty = db->run([&](DatabaseSession& s) { return s.selectAll(db->syncDirtyTable()); }).get();
    ASSERT_EQ(dirty.size(), 1u);
    // The mark refers to the collection by its uuid, not by its row id 1.
    EXPECT_EQ(dirty.front(), (SyncDirtyRow{"collection", "2b6a1c8e-5f0d-4c3a-9e7b-0d1e6f4a7c21"}));
}

// Compares the complete SQL text, so spacing, quoting and the order of constraints count too. The
// five tables cover different shapes: a boolean with its CHECK, a primary key over two columns, a
// UNIQUE pair, a table limited to the row with id 1, and a BLOB column.
TEST(SchemaTest, CreateStatementsAreWrittenFromTheColumnList) {
    struct Case {
        // Only a reference is held, so the table objects have to outlive the array of cases.
        const TableInfo& table;
        std::string expected;
    };
    CollectionsTableTable collections;
    SongTagsTableTable songTags;
    ListenCuesTableTable listenCues;
    SyncTriggerMuteTableTable mute;
    AnnotationsTableTable annotations;
    const Case cases[] = {
        {collections,
         "CREATE TABLE IF NOT EXISTS \"collections\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"uuid\" "
         "TEXT NOT NULL UNIQUE, \"name\" TEXT NULL, \"numbered\" INTEGER NOT NULL DEFAULT 0 CHECK (\"numbered\" IN "
         "(0, 1)), \"position\" INTEGER NOT NULL DEFAULT 0, \"created_at\" TEXT NOT NULL, \"updated_at\" TEXT NOT "
         "NULL, \"deleted_at\" TEXT NULL);"},
        {songTags,
         "CREATE TABLE IF NOT EXISTS \"song_tags\" (\"song_id\" INTEGER NOT NULL REFERENCES songs (id) ON DELETE "
         "CASCADE, \"tag_id\" INTEGER NOT NULL REFERENCES tags (id) ON DELETE CASCADE, PRIMARY KEY (\"song_id\", "
         "\"tag_id\"));"},
        {listenCues,
         "CREATE TABLE IF NOT EXISTS \"listen_cues\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
         "\"score_id\" INTEGER NOT NULL REFERENCES scores (id) ON DELETE CASCADE, \"media_url\" TEXT NOT NULL, "
         "\"cues\" TEXT NOT NULL, \"updated_at\" TEXT NOT NULL, UNIQUE (\"score_id\", \"media_url\"));"},
        {mute,
         "CREATE TABLE IF NOT EXISTS \"sync_trigger_mute\" (\"id\" INTEGER NOT NULL DEFAULT 1, PRIMARY KEY "
         "(\"id\"), CHECK (id = 1));"},
        {annotations,
         "CREATE TABLE IF NOT EXISTS \"annotations\" (\"score_id\" INTEGER NOT NULL REFERENCES scores (id) ON DELETE "
         "CASCADE, \"strokes\" BLOB NOT NULL, \"updated_at\" TEXT NOT NULL, PRIMARY KEY (\"score_id\"));"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.table.createTableStatement(), c.expected) << c.table.sqlName();
    // An alias must change the name inside the statement as well. The 55 characters are 27 up to
    // the opening quote, 24 for the name, then the closing quote, a space and the bracket.
    EXPECT_EQ(collections.createAlias("tmp_for_copy_collections").createTableStatement().substr(0, 55),
              "CREATE TABLE IF NOT EXISTS \"tmp_for_copy_collections\" (");
}

// Compares each table's column count twice, once in the C++ object and once in the stored table,
// so a column added on one side only is noticed. A new column also needs its number changed here.
TEST(SchemaTest, ColumnCountsMatchTheRowRecords) {
    LibraryFile file;
    auto db = file.openMain();
    struct Case {
        const TableInfo& table;
        std::size_t columns;
    };
    const Case cases[] = {
        {db->collectionsTable(), 8},      {db->songsTable(), 12},           {db->scoresTable(), 21},
        {db->tagsTable(), 5},             {db->songTagsTable(), 2},         {db->scoreSettingsTable(), 14},
        {db->annotationsTable(), 3},      {db->setlistsTable(), 13},        {db->setlistTagsTable(), 7},
        {db->setlistTagLinksTable(), 2},  {db->setlistItemsTable(), 19},    {db->appSettingsTable(), 50},
        {db->songMediaLinksTable(), 7},   {db->listenCuesTable(), 5},       {db->playDevicesTable(), 4},
        {db->playSessionsTable(), 12},    {db->chordVoicingPreferencesTable(), 5},
        {db->customChordShapesTable(), 7}, {db->syncLocalStateTable(), 12}, {db->syncShadowRowsTable(), 6},
        {db->syncShadowRefsTable(), 5},   {db->syncDirtyTable(), 2},        {db->syncTriggerMuteTable(), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.table.columns().size(), c.columns) << c.table.sqlName();
        auto stored = db->run([&](DatabaseSession& s) {
                            return s.select("SELECT count(*) AS n FROM pragma_table_info(?)",
                                            {std::string(c.table.sqlName())})
                                .front()
                                .readInt("n");
                        }).get();
        EXPECT_EQ(stored, static_cast<std::int64_t>(c.columns)) << c.table.sqlName();
    }
}

}  // namespace
}  // namespace bramet
