/*
 * Holds NewSongWriter to the results of SqliteScoreRepository::saveIn for songs the library does
 * not have yet. Two library files get the same preparation, one is filled by each path, and their
 * tables are dumped to text and compared. Both paths share a counting clock, so the number of time
 * readings must agree as well as the stamps. A last test gives the writer a song that is already
 * stored and expects an exception and unchanged tables.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/data/database_test_support.hpp"
#include "features/songs/data/new_song_writer.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/songs/data/sqlite_tag_repository.hpp"

namespace bramet {
namespace {

// The collections are only read (the default one carries the file's own
// creation time, which differs between two files).
const char* const kWrittenTables[] = {"songs",       "scores",         "song_tags",  "song_media_links",
                                      "listen_cues", "score_settings", "sync_dirty", "tags"};

// Text is quoted so that the string '5' and the number 5, or the string 'NULL' and a null, look
// different in a dump. A blob is shown by its size alone, so its bytes are not compared.
std::string newSongWriterCell(const SqlValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, SqlNull>) {
                return "NULL";
            } else if constexpr (std::is_same_v<T, std::string>) {
                return "'" + v + "'";
            } else if constexpr (std::is_same_v<T, Blob>) {
                return "<blob " + std::to_string(v.size()) + ">";
            } else {
                // Whatever else the variant holds must have a stream operator; a new type without
                // one needs a branch of its own above.
                std::ostringstream out;
                out << v;
                return out.str();
            }
        },
        value);
}

// Every row of every table a save writes, column by column, in row order.
std::string dumpWrittenTables(AppDatabase& db) {
    std::string out;
    for (const char* table : kWrittenTables) {
        // The heading is written for an empty table too, so a mismatch can be placed in its table.
        out += std::string("== ") + table + "\n";
        // Sorting by rowid makes insertion order part of the comparison: the same rows written in
        // another order get other ids and fail.
        for (const auto& row : test::rows(db, std::string("SELECT * FROM ") + table + " ORDER BY rowid")) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                out += row.labels()[i] + "=" + newSongWriterCell(row.at(i)) + " ";
            }
            out += "\n";
        }
    }
    return out;
}

// The same library twice: a second collection chosen as current, a gone one,
// and three tags (one deleted: its links still count).
void prepareNewSongLibrary(AppDatabase& db) {
    const std::string at = "2025-01-01T00:00:00.000Z";
    test::execute(db,
                  "INSERT INTO collections (id, uuid, name, numbered, created_at, updated_at, deleted_at) VALUES "
                  "(2, 'c2', 'Two', 0, ?, ?, NULL), (3, 'c3', 'Three', 0, ?, ?, NULL), (4, 'gone', 'G', 0, ?, ?, ?)",
                  {at, at, at, at, at, at, at});
    // The current collection is c3, while some songs name c2, so a song's own choice and the
    // current one lead to different rows.
    test::execute(db, "INSERT INTO app_settings (id, current_collection_uuid, updated_at) VALUES (1, 'c3', ?)", {at});
    db.run([](DatabaseSession& s) {
          // Beta is saved before Alpha on purpose: row order is then t-b, t-a, t-gone, which is
          // neither the order of the names nor that of the numbers in the third field.
          SqliteTagRepository::saveIn(s, Tag{"t-b", "Beta", 1});
          SqliteTagRepository::saveIn(s, Tag{"t-a", "Alpha", 0});
          SqliteTagRepository::saveIn(s, Tag{"t-gone", "Gone", 2});
      }).get();
    // Deletion is only a mark set afterwards, so the tag keeps its row and its place in the row
    // order.
    test::execute(db, "UPDATE tags SET deleted_at = ? WHERE uuid = 't-gone'", {at});
}

// Builds a song whose uuids follow from n: "one" gives v-one and s-one, so two calls with the same
// n describe the same stored song. The fixed stamps, 1'000 and 2'000 ms, lie below anything the
// test clocks return, which makes it visible in a dump whether a stamp came from the song or from
// the clock.
Score newSong(const std::string& n, Score::Fields fields) {
    fields.uuid = "v-" + n;
    fields.songUuid = "s-" + n;
    // Only an empty title is filled in, so a test can still pass one of its own.
    if (fields.title.empty()) fields.title = "Song " + n;
    fields.createdAt = DateTime::fromMillisecondsSinceEpoch(1'000).instant();
    fields.updatedAt = DateTime::fromMillisecondsSinceEpoch(2'000).instant();
    return Score(std::move(fields));
}

// What a general save writes for songs the library never held is what the
// writer writes: the same rows, ids, change marks and stamps, table by table.
TEST(NewSongWriterTest, WritesTheRowsASaveWritesForNewSongs) {
    // Each song brings in another case, and all go through both paths in this order. With rows in
    // the order t-b, t-a, t-gone, the "tags" song gets three links in that order: the repeated t-a
    // counts once and t-missing is dropped. "again" repeats the text of "plain" under other uuids,
    // so equal content must still give a separate song.
    const std::vector<Score> songs{
        newSong("plain", {.content = TextContent{"[G]Hello"}}),
        newSong("full", {.versionLabel = "Live",
                         .artist = "Anon",
                         .musicalKey = "G",
                         .bpm = 96,
                         .durationSec = 200,
                         .timeSignature = "3/4",
                         .notes = "soft",
                         .content = TextContent{"{title: Full}\n[C]Words [G]here"},
                         .sourceUrl = "https://example.org/full",
                         .coverArtPath = "/covers/full.jpg",
                         .bookletNumber = "12",
                         .rightsSociety = "SIAE",
                         .ccli = "777"}),
        // Tags in no order, twice, unknown, deleted: links in tag row order.
        newSong("tags", {.content = TextContent{"la"}, .tagIds = {"t-a", "t-missing", "t-b", "t-a", "t-gone"}}),
        newSong("links", {.content = TextContent{"la"},
                          .mediaLinks = {{ScoreMediaKind::youtube, "https://youtu.be/x", "Take 1", 7},
                                         {ScoreMediaKind::localAudio, "/music/a.mp3", std::nullopt, 0},
                                         {ScoreMediaKind::other, "https://example.org/b", std::nullopt, 3}}}),
        newSong("chosen", {.content = TextContent{"la"}, .collectionUuid = "c2"}),
        newSong("gone", {.content = TextContent{"la"}, .collectionUuid = "gone"}),
        newSong("unknown", {.content = TextContent{"la"}, .collectionUuid = "nowhere"}),
        newSong("pdf", {.content = PdfContent{"/pdfs/a.pdf", std::nullopt}, .tagIds = {"t-b"}}),
        newSong("again", {.content = TextContent{"[G]Hello"}, .tagIds = {"t-b", "t-a"}, .collectionUuid = "c2"}),
    };
    int clockCalls = 0;
    const SqliteScoreRepository::Clock clock = [&clockCalls] {
        // Counted before use, so the first reading is 6'000 and the second 7'000. One reading more
        // or fewer in either path shifts all later stamps and shows up in the dump.
        ++clockCalls;
        return DateTime::fromMillisecondsSinceEpoch(5'000 + 1'000 * clockCalls);
    };

    test::LibraryFile savedFile;
    auto saved = savedFile.openMain();
    prepareNewSongLibrary(*saved);
    saved->transaction([&](DatabaseSession& s) {
             for (const auto& score : songs) SqliteScoreRepository::saveIn(s, score, clock);
         }).get();
    // Kept aside because the counter is shared and set back to zero for each pass below.
    const int savedClockCalls = clockCalls;

    // The version rows made as the writer goes, or before the writes (as an
    // import makes them on other threads).
    for (const bool rowsMadeBefore : {false, true}) {
        std::vector<ScoresTableCompanion> rows;
        if (rowsMadeBefore) {
            // versionRowOf needs only the score and no session, so the rows can be made before the
            // library is even opened. They are added in song order, because rows[i] must belong to
            // songs[i].
            for (const auto& score : songs) rows.push_back(NewSongWriter::versionRowOf(score));
        }
        // The clock holds this counter by reference, so the reset makes it start at 6'000 again,
        // as it did for the saved library.
        clockCalls = 0;
        // Each pass needs a new file: the writer refuses songs that are already stored, and the
        // ids must start from the same point as in the saved library.
        test::LibraryFile writtenFile;
        auto written = writtenFile.openMain();
        prepareNewSongLibrary(*written);
        std::vector<std::int64_t> versionRows;
        written->transaction([&](DatabaseSession& s) {
                   // One writer serves all the songs and lives inside the transaction whose
                   // session it was given.
                   NewSongWriter writer(s);
                   for (std::size_t i = 0; i < songs.size(); ++i) {
                       versionRows.push_back(rowsMadeBefore ? writer.insert(songs[i], clock, rows[i])
                                                            : writer.insert(songs[i], clock));
                   }
               }).get();

        EXPECT_EQ(dumpWrittenTables(*written), dumpWrittenTables(*saved)) << rowsMadeBefore;
        EXPECT_EQ(clockCalls, savedClockCalls) << rowsMadeBefore;
        for (std::size_t i = 0; i < songs.size(); ++i) {
            // test::count returns the number that the query selects, here an id and not a count.
            // This checks that insert gives back the id of the version's row in scores.
            EXPECT_EQ(test::count(*written, "SELECT id FROM scores WHERE uuid = ?", {songs[i].uuid()}), versionRows[i])
                << songs[i].uuid();
        }
    }
}

TEST(NewSongWriterTest, AStoredSongIsRefusedAndItsRowsStayAsTheyWere) {
    test::LibraryFile file;
    auto db = file.openMain();
    const Score stored = newSong("one", {.content = TextContent{"first"}});
    const SqliteScoreRepository::Clock clock = [] { return DateTime::fromMillisecondsSinceEpoch(5'000); };
    db->run([&](DatabaseSession& s) { SqliteScoreRepository::saveIn(s, stored, clock); }).get();
    // Taken after the first save, so it holds the stored song as the state to return to.
    const std::string before = dumpWrittenTables(*db);

    // The same n gives the same uuids, while title and text differ, so an overwrite would show in
    // the dump.
    const Score again = newSong("one", {.title = "Other", .content = TextContent{"second"}});
    // The exception leaves the transaction through get(). Because insert runs inside the
    // transaction, rows written before the throw would be rolled back too, and the dump must match
    // the earlier one exactly.
    EXPECT_ANY_THROW(db->transaction([&](DatabaseSession& s) { NewSongWriter(s).insert(again, clock); }).get());
    EXPECT_EQ(dumpWrittenTables(*db), before);
}

}  // namespace
}  // namespace bramet
