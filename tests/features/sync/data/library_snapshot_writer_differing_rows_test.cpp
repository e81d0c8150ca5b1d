// A write handed `cur` that works on the rows differing from it alone must
// leave the very tables a write walking every row leaves: two byte-equal
// copies of a random library take the same targets, one each way, and every
// table (ids, texts, search texts, times) and every report must match.
// The targets are another random library's view, then small edits of it of
// every kind, so that most writes take the short way (the test checks that
// they do). BRAMET_SYNC_WRITER_ROUNDS raises the number of seeds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "features/sync/data/file_blob_store.hpp"
#include "features/sync/data/library_snapshot_reader.hpp"
#include "features/sync/data/library_snapshot_writer.hpp"
#include "features/sync/domain/bramet_sync_ids.hpp"
#include "random_sync_library.hpp"
#include "snapshot_writer_test_support.hpp"

namespace bramet::test {
namespace {

// Unset gives 3 rounds. Text that is no number reads as 0 in atoi, and the max lifts that, like a
// negative value, to 1, so the test can't pass by running no round at all.
int differingRowsRounds() {
    const char* rounds = std::getenv("BRAMET_SYNC_WRITER_ROUNDS");
    return rounds ? std::max(1, std::atoi(rounds)) : 3;
}

// Turns the listed tables into one text, each row as its column values joined by "|". SELECT *
// takes in ids and times, and a column added later is compared without a change here; a new table
// has to be added to the list. sync_dirty and sync_trigger_mute are in it so that the two ways
// must also leave the same marks.
std::string differingRowsDump(AppDatabase& db) {
    std::string out;
    for (const char* table : {"collections", "songs", "scores", "tags", "song_tags", "score_settings",
                              "song_media_links", "setlists", "setlist_items", "setlist_tags", "setlist_tag_links",
                              "sync_dirty", "sync_trigger_mute"}) {
        out += std::string(table) + ":\n";
        // Sorted whole: a link table's first column alone orders nothing.
        std::vector<std::string> lines;
        for (const auto& row : rows(db, std::string("SELECT * FROM ") + table)) {
            std::string line;
            for (std::size_t i = 0; i < row.size(); ++i) line += describeSqlValue(row.at(i)) + "|";
            lines.push_back(std::move(line));
        }
        std::sort(lines.begin(), lines.end());
        for (const auto& line : lines) out += line + "\n";
    }
    return out;
}

// One copy of the local library, written one way.
struct DifferingRowsCopy {
    // The fixed clock gives both copies the same written times, which the dumps compare. The
    // checkpoint counts the "differing_rows" step, the sign of the short way. It holds `this`, so
    // a copy must stay where it was built.
    DifferingRowsCopy(FileBlobStore& blobs, std::unique_ptr<AppDatabase> opened, bool everyRow)
        : db(std::move(opened)),
          writer(*db, blobs,
                 {.clock = [] { return utcTime(1'760'000'000'000); },
                  .checkpoint = [this](std::string_view step) { shortWays += step == "differing_rows" ? 1 : 0; },
                  .writeEveryRow = everyRow}),
          blobs(blobs) {}

    LibrarySnapshot read() {
        return db->run([&](DatabaseSession& s) { return LibrarySnapshotReader(s, blobs).read(); }).get();
    }
    // Reads `cur` and writes in one run on the same session, so `cur` is the library the write
    // starts from. Both copies go through this; only writeEveryRow sets them apart. `cur` is
    // passed by address and lives until applyIn has returned.
    ApplyReport apply(const LibrarySnapshot& target) {
        return db->run([&](DatabaseSession& s) {
                     const auto cur = LibrarySnapshotReader(s, blobs).read();
                     return writer.applyIn(s, target, "hlc", std::nullopt, &cur);
                 }).get();
    }

    // Must stay above writer: members are built in the order they are declared, and writer is
    // built from *db.
    std::unique_ptr<AppDatabase> db;
    LibrarySnapshotWriter writer;
    FileBlobStore& blobs;
    int shortWays = 0;
};

// The target with a row added, as another device would add it.
LibrarySnapshot withRow(const LibrarySnapshot& target, const std::string& kind, const std::string& uuid,
                        std::vector<PlainRow::Field> fields, std::optional<std::string> content = std::nullopt) {
    auto entries = target.rows();
    // The id may already be in the target: the tombstone test passes an existing song with a new
    // title and counts on this later entry taking the place of the first.
    entries.emplace_back(RowId(kind, uuid), PlainRow(std::move(fields), std::move(content)));
    return LibrarySnapshot(std::move(entries));
}

// The first row of a kind that `keep` accepts, or nullptr.
const LibrarySnapshot::Entry* firstRowOf(const LibrarySnapshot& target, std::string_view kind,
                                         const std::function<bool(const PlainRow&)>& keep = {}) {
    // The result points into the target's own rows, so the snapshot has to outlive it. An empty
    // `keep` accepts the first row of the kind.
    for (const auto& entry : target.rows()) {
        if (entry.first.kind() == kind && (!keep || keep(entry.second))) return &entry;
    }
    return nullptr;
}

struct SourceEdit {
    const char* name;
    // SQL run on the source library before its view is read.
    std::vector<std::string> sql;
    // Rows added to that view, or none.
    std::function<LibrarySnapshot(const LibrarySnapshot&)> add;
};

// The edits run in this order on one source library and build on each other: DeletedSongsRevived,
// for one, also brings back the song that ASongInSetlistsDeleted has just deleted.
const std::vector<SourceEdit>& sourceEdits() {
    // Rows are picked by MIN or MAX id, so a seed always hits the same ones. Where an UPDATE or
    // DELETE finds no such row, the subquery is NULL, the comparison matches nothing and the
    // library stays as it is. The reordering by 40 - sort_order reverses a setlist: 0, 1, 2 become
    // 40, 39, 38.
    static const std::vector<SourceEdit> edits{
        {"ATitle", {"UPDATE songs SET title = title || ' (live)' WHERE id = (SELECT MIN(id) FROM songs WHERE "
                    "deleted_at IS NULL)"}},
        {"AVersionsTextAndKey",
         {"UPDATE scores SET musical_key = 'Bb', text_raw_chord_pro = text_raw_chord_pro || '\n[D]one more', "
          "search_text = NULL WHERE id = (SELECT MAX(id) FROM scores WHERE content_type = 'text' AND deleted_at IS "
          "NULL AND text_raw_chord_pro IS NOT NULL)"}},
        {"SyncedSettings", {"UPDATE score_settings SET capo = 5, chord_notation = 'latin' WHERE score_id = (SELECT "
                            "MIN(score_id) FROM score_settings)"}},
        {"TagLinks", {"DELETE FROM song_tags WHERE song_id = (SELECT MIN(song_id) FROM song_tags)",
                      "INSERT OR IGNORE INTO song_tags (song_id, tag_id) SELECT MAX(s.id), MIN(t.id) FROM songs s, "
                      "tags t WHERE s.deleted_at IS NULL AND t.deleted_at IS NULL"}},
        {"MediaLinks", {"UPDATE song_media_links SET label = 'Studio', position = 4 WHERE id = (SELECT MIN(id) FROM "
                        "song_media_links WHERE kind <> 'localAudio')",
                        "DELETE FROM song_media_links WHERE id = (SELECT MAX(id) FROM song_media_links WHERE kind <> "
                        "'localAudio')"}},
        {"ItemsReorderedAndDropped",
         {"UPDATE setlist_items SET sort_order = 40 - sort_order WHERE setlist_id = (SELECT MIN(setlist_id) FROM "
          "setlist_items)",
          "DELETE FROM setlist_items WHERE id = (SELECT MAX(id) FROM setlist_items)"}},
        {"AnItemMovedToAnotherSetlist",
         {"UPDATE setlist_items SET setlist_id = (SELECT MAX(id) FROM setlists WHERE deleted_at IS NULL), sort_order "
          "= 0 WHERE id = (SELECT MIN(id) FROM setlist_items)"}},
        {"ASongInSetlistsDeleted",
         {"UPDATE songs SET deleted_at = '2025-05-05T00:00:00.000Z' WHERE id = (SELECT MIN(v.song_id) FROM scores v "
          "JOIN setlist_items i ON i.score_id = v.id JOIN songs s ON s.id = v.song_id WHERE s.deleted_at IS NULL)"}},
        {"DeletedSongsRevived", {"UPDATE songs SET deleted_at = NULL WHERE deleted_at IS NOT NULL"}},
        {"ATagDeleted", {"UPDATE tags SET deleted_at = '2025-05-05T00:00:00.000Z' WHERE id = (SELECT MIN(id) FROM "
                         "tags WHERE deleted_at IS NULL)"}},
        {"ASetlistArchived", {"UPDATE setlists SET is_archived = 1, venue = 'Arena' WHERE id = (SELECT MAX(id) FROM "
                              "setlists WHERE deleted_at IS NULL)"}},
        {"NewRowsOfAnotherDevice",
         {},
         [](const LibrarySnapshot& target) {
             // Existing rows serve as patterns, so the new ones carry the same set of fields as
             // rows the reader made.
             const auto* song = firstRowOf(target, "song");
             // Only a text version with its content present will do, since the new version takes
             // over that content.
             const auto* version = firstRowOf(target, "score", [](const PlainRow& row) {
                 const JsonValue* type = row.field("contentType");
                 return row.content().has_value() && type && type->isString() && type->asString() == "text";
             });
             const auto* tag = firstRowOf(target, "tag");
             const auto* setlist = firstRowOf(target, "setlist");
             // Without all four patterns the target goes back unchanged, and the edit becomes one
             // more write without a difference.
             if (!song || !version || !tag || !setlist) return target;
             // Copies the row's fields and swaps the value of one. A name the row lacks changes
             // nothing.
             auto fields = [](const PlainRow& row, const std::string& name, JsonValue value) {
                 auto out = row.fields();
                 for (auto& [k, v] : out) {
                     if (k == name) v = value;
                 }
                 return out;
             };
             // The version, the tag link and the media link below all refer to this uuid, so the
             // new rows hang together.
             const std::string songUuid = "0new-song";
             auto out = withRow(target, "song", songUuid, fields(song->second, "title", "A new one"));
             out = withRow(out, "score", "0new-version", fields(version->second, "song", songUuid),
                           version->second.content());
             // Link rows take their ids from BrametSyncIds, computed from what they link, and not
             // a made-up uuid like the song and the version.
             out = withRow(out, "song_tag", BrametSyncIds::songTag(songUuid, tag->first.uuid()),
                           {{"song", songUuid}, {"tag", tag->first.uuid()}});
             // The same text goes into the id and into the url field; the two have to agree.
             const std::string url = "https://www.youtube.com/watch?v=new";
             out = withRow(out, "media_link", BrametSyncIds::mediaLink(songUuid, "youtube", url),
                           {{"song", songUuid},
                            {"kind", "youtube"},
                            {"url", url},
                            {"position", 0},
                            {"createdAt", "2025-06-01T00:00:00.000Z"}});
             // Puts the new version into a setlist that exists already. The setlist's own row
             // isn't touched, which is why this edit is not read back for equality.
             return withRow(out, "setlist_item", "0new-item",
                            {{"setlist", setlist->first.uuid()}, {"score", "0new-version"}, {"transposition", 3}});
         }},
        {"NothingChanged", {}},
    };
    return edits;
}

TEST(LibrarySnapshotWriterDifferingRowsTest, WritingOnlyTheDifferingRowsLeavesTheTablesOfAWholeWrite) {
    const int rounds = differingRowsRounds();
    for (int round = 0; round < rounds; ++round) {
        // With the default 3 rounds the local libraries use seeds 2000 to 2002 and 35, 45 and 55
        // songs. The sources use seeds 9919 to 9921 and 40, 50 and 60 songs, so the first target
        // differs widely from what the copies hold.
        const auto seed = static_cast<std::uint32_t>(2000 + round);
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir blobFolder, pdfs;
        FileBlobStore blobs(blobFolder.path(), [](const std::string&, DatabaseSession*) -> std::optional<std::string> {
            return std::nullopt;
        });
        LibraryFile sourceFile, wholeFile, shortFile;
        auto source = sourceFile.openMain();
        writeRandomLibrary(*source, {.seed = seed + 7919, .songs = 40 + 10 * round, .dataFolder = pdfs.path() / "s"});
        {
            auto local = wholeFile.openMain();
            writeRandomLibrary(*local, {.seed = seed, .songs = 35 + 10 * round, .dataFolder = pdfs.path() / "l"});
            // Done before the copy is made, so both files start without marks from the filling of
            // the library.
            execute(*local, "DELETE FROM sync_dirty");
            // VACUUM INTO writes the database as it stands now to a second file, so it has to come
            // after every change to the local library.
            execute(*local, "VACUUM INTO '" + shortFile.file().string() + "'");
        }
        DifferingRowsCopy whole(blobs, wholeFile.openMain(), true), shortWay(blobs, shortFile.openMain(), false);
        // If the copies differed here, no later comparison would say anything about the two ways
        // of writing.
        ASSERT_EQ(differingRowsDump(*whole.db), differingRowsDump(*shortWay.db));

        // Both copies take every target in turn, so each write starts from what the one before it
        // left, and a difference would carry on into the later steps. applied() is asked of the
        // whole write alone; the equality of the reports extends it to the short one.
        auto applyBoth = [&](const LibrarySnapshot& target, const std::string& what, bool readsBack = true) {
            SCOPED_TRACE(what);
            const auto a = whole.apply(target);
            const auto b = shortWay.apply(target);
            EXPECT_TRUE(a.applied()) << a.toString();
            EXPECT_EQ(b, a) << b.toString() << " vs " << a.toString();
            EXPECT_EQ(differingRowsDump(*shortWay.db), differingRowsDump(*whole.db));
            // Rows added to a view leave the setlists' item lists behind.
            if (readsBack) EXPECT_TRUE(shortWay.read() == target);
        };
        // Read anew on each call, since the edits change the source in between.
        auto sourceView = [&] {
            return source->run([&](DatabaseSession& s) { return LibrarySnapshotReader(s, blobs).read(); }).get();
        };
        applyBoth(sourceView(), "the source's view");
        // SQL edits stay in the source, while rows from `add` exist only in that one target. So
        // NothingChanged, which follows NewRowsOfAnotherDevice, gets a view without the added
        // rows, and its write has to take them out of both copies again.
        for (const auto& edit : sourceEdits()) {
            for (const auto& sql : edit.sql) execute(*source, sql);
            auto target = sourceView();
            if (edit.add) target = edit.add(target);
            applyBoth(target, edit.name, !edit.add);
        }
        // The copy told to write every row must never reach the short way, or the test would
        // compare the short way with itself.
        EXPECT_EQ(whole.shortWays, 0);
        // The edits are small: all but those of folders and collections
        // (none here) and those a count refuses take the short way.
        EXPECT_GE(shortWay.shortWays, static_cast<int>(sourceEdits().size()) - 2);
    }
}

// Items behind a tombstone are no rows of `cur`, and the count that tells
// whether the library holds rows `cur` does not show must leave them out
// whichever tombstone hides them, with or without a deleted version in the
// library (the count takes another way then): else a small edit goes the
// whole way.
TEST(LibrarySnapshotWriterDifferingRowsTest, ItemsBehindATombstoneLeaveASmallEditTheShortWay) {
    struct HiddenItems {
        const char* name;
        std::vector<std::string> sql;
    };
    // The lowest version id that an item uses. It is pasted into the SQL as a subquery, so it is
    // worked out when the statement runs, and the version it names is sure to have an item to
    // hide.
    const std::string version = "(SELECT MIN(score_id) FROM setlist_items WHERE score_id IS NOT NULL)";
    // The first case deletes the song and its versions, the second a version whose song stays
    // live, the third only the setlist. That last one leaves no deleted version in the library and
    // so covers the count's other way.
    const std::vector<HiddenItems> cases{
        {"TheirSongDeletedWithItsVersions",
         {"UPDATE songs SET deleted_at = '2025-05-05T00:00:00.000Z' WHERE id = (SELECT song_id FROM scores WHERE id = " +
              version + ")",
          "UPDATE scores SET deleted_at = '2025-05-05T00:00:00.000Z' WHERE song_id IN (SELECT id FROM songs WHERE "
          "deleted_at IS NOT NULL)"}},
        {"TheirVersionDeleted", {"UPDATE scores SET deleted_at = '2025-05-05T00:00:00.000Z' WHERE id = " + version}},
        {"TheirSetlistDeleted",
         {"UPDATE setlists SET deleted_at = '2025-05-05T00:00:00.000Z' WHERE id = (SELECT MIN(setlist_id) FROM "
          "setlist_items)"}},
    };
    for (const auto& hidden : cases) {
        SCOPED_TRACE(hidden.name);
        TempDir blobFolder, pdfs;
        FileBlobStore blobs(blobFolder.path(), [](const std::string&, DatabaseSession*) -> std::optional<std::string> {
            return std::nullopt;
        });
        LibraryFile wholeFile, shortFile;
        {
            auto local = wholeFile.openMain();
            writeRandomLibrary(*local, {.seed = 2024, .songs = 30, .dataFolder = pdfs.path() / "l"});
            // The random library may bring tombstones of its own. Clearing them leaves the case's
            // SQL as the only thing that hides items, and lets the first case find its versions
            // through "deleted_at IS NOT NULL" without catching other songs.
            execute(*local, "UPDATE songs SET deleted_at = NULL");
            execute(*local, "UPDATE scores SET deleted_at = NULL");
            execute(*local, "UPDATE setlists SET deleted_at = NULL");
            for (const auto& sql : hidden.sql) execute(*local, sql);
            execute(*local, "DELETE FROM sync_dirty");
            execute(*local, "VACUUM INTO '" + shortFile.file().string() + "'");
        }
        DifferingRowsCopy whole(blobs, wholeFile.openMain(), true), shortWay(blobs, shortFile.openMain(), false);
        // Read from one copy but used for both, which hold the same rows at this point.
        const LibrarySnapshot cur = shortWay.read();
        const auto* song = firstRowOf(cur, "song");
        ASSERT_NE(song, nullptr);
        auto fields = song->second.fields();
        // The title is the only field that changes, so the target differs from `cur` in a single
        // row.
        for (auto& [name, value] : fields) {
            if (name == "title") value = JsonValue("Renamed on another device");
        }
        const LibrarySnapshot target = withRow(cur, "song", song->first.uuid(), std::move(fields));

        const auto a = whole.apply(target);
        const auto b = shortWay.apply(target);
        EXPECT_EQ(b, a) << b.toString() << " vs " << a.toString();
        // Guards against an empty test: had the rename not reached the target, both reports would
        // agree on 0 changes.
        EXPECT_EQ(a.changed, 1) << a.toString();
        EXPECT_EQ(differingRowsDump(*shortWay.db), differingRowsDump(*whole.db));
        EXPECT_EQ(shortWay.shortWays, 1);
    }
}

}  // namespace
}  // namespace bramet::test
