// The library as the sync engine reads it: one plain row per alive synced
// row, in the field names and value forms every device writes alike.

#include "features/sync/data/library_snapshot_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "features/sync/data/file_blob_store.hpp"
#include "features/sync/data/sync_read_test_support.hpp"
#include "support/test_paths.hpp"
#include "features/sync/domain/bramet_sync_ids.hpp"
#include "features/sync/domain/sync_schema.hpp"

namespace bramet {
namespace {

using test::plainRowOf;

// The uuid that a new library's default collection must have, the same on every device.
constexpr std::string_view kDefaultCollection = "2b6a1c8e-5f0d-4c3a-9e7b-0d1e6f4a7c21";

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    // Binary mode keeps line ends as given, which matters because tests compare hashes of the
    // bytes. The temporary stream closes at the end of the statement, so the file is complete
    // before anything reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(LibrarySnapshotReader, ANewLibraryHoldsTheDefaultCollectionAloneAlikeOnEveryDevice) {
    // Two devices create their default collection at different times.
    test::SyncReadLibrary first({.clock = [] { return DateTime::fromMillisecondsSinceEpoch(1'700'000'000'000, true); }});
    // The clocks differ by more than three years, so a creation time taken from the clock would
    // make the two snapshots unequal.
    test::SyncReadLibrary second({.clock = [] { return DateTime::fromMillisecondsSinceEpoch(1'800'000'123'456, true); }});
    const LibrarySnapshot a = first.read();
    ASSERT_EQ(a.size(), 1u);
    const PlainRow* row = a.find(RowId("collection", std::string(kDefaultCollection)));
    ASSERT_NE(row, nullptr);
    // The creation time must read as the epoch and not as the time of either clock.
    EXPECT_EQ(*row, plainRowOf(R"({"name":null,"numbered":false,"position":0,"createdAt":"1970-01-01T00:00:00.000Z"})"));
    EXPECT_EQ(a, second.read());
}

// One row of each kind with every synced column set, and what it reads as.
TEST(LibrarySnapshotReader, EachKindReadsInTheFieldsOfTheSchema) {
    test::SyncReadLibrary lib;
    // Stored as 15:07 at +01:00 and expected below as 14:07 in UTC.
    const auto collection = lib.insert(
        "INSERT INTO collections (uuid, name, numbered, position, created_at, updated_at) VALUES "
        "('c1', 'Choir', 1, 4, '2024-03-05T15:07:09.120 +01:00', '2025-01-01T00:00:00.000Z')");
    // The file has to exist, as the cover field carries the hash of its bytes and not the path.
    const auto cover = lib.file.folder() / "cover.jpg";
    writeFile(cover, "jpeg bytes");
    // The updated_at of 2030 is set on purpose in a column that the expected fields do not name,
    // so carrying it over would fail the comparison.
    const auto song = lib.insert(
        "INSERT INTO songs (uuid, title, artist, cover_art_path, created_at, updated_at, collection_id, "
        "booklet_number, rights_society, ccli) VALUES ('s1', 'Title', 'Artist', ?, '2024-01-02T03:04:05.006007Z', "
        "'2030-01-01T00:00:00.000Z', ?, '12a', 'SIAE', '7654321')",
        {cover.string(), collection});
    // The carriage return, the trailing spaces and the last line feed must all count in the
    // content hash; trimming or normalising the text would give another key.
    const std::string text = "{title: Title}\r\n[C]La la  \n";
    const auto score = lib.insert(
        "INSERT INTO scores (uuid, song_id, version_label, musical_key, bpm, content_type, pdf_remote_url, "
        "text_raw_chord_pro, search_text, source_url, created_at, updated_at, last_accessed_at, instrument, "
        "duration_sec, time_signature, notes, has_tab) VALUES ('v1', ?, 'Live', 'Am', 96, 'text', 'https://p/x.pdf', "
        "?, 'la la', 'https://src', '2024-01-02T03:04:05.000Z', '2030-01-01T00:00:00.000Z', "
        "'2030-01-01T00:00:00.000Z', 'guitar', 215, '6/8', 'slow', 1)",
        {song, text});
    // Of these settings only transpose offset, capo, bpm and the two notation choices reach the
    // score row. The 88 here becomes playBpm, beside the version's own bpm of 96.
    lib.exec("INSERT INTO score_settings (score_id, font_size, transpose_offset, show_chords, preferred_accidentals, "
             "chord_notation, instrument_mode, capo, autoscroll_speed, bpm, updated_at, fit_to_screen) VALUES "
             "(?, 1.5, -2, 1, 'flat', 'latin', 'guitar', 3, 0.7, 88, '2030-01-01T00:00:00.000Z', 1)",
             {score});
    const auto tag = lib.insert("INSERT INTO tags (uuid, name, color_index) VALUES ('t1', 'Hymns', 7)");
    lib.songTag(song, tag);
    lib.exec("INSERT INTO song_media_links (song_id, kind, url, label, position, created_at) VALUES "
             "(?, 'youtube', 'https://www.youtube.com/watch?v=x', 'Take 2', 1, '2024-05-06T07:08:09.010Z')",
             {song});
    const auto setlist = lib.insert(
        "INSERT INTO setlists (uuid, name, description, date, is_archived, cover_path, created_at, updated_at, "
        "collection_id, venue, lyrics_only) VALUES ('L1', 'Sunday', 'Mass', '2025-06-01T10:00:00.000Z', 1, NULL, "
        "'2024-02-03T04:05:06.007Z', '2030-01-01T00:00:00.000Z', ?, 'Chapel', 1)",
        {collection});
    // The stored kind 'song' is expected back as null. Font size, chord display, scroll speed,
    // instrument mode and screen fit are filled in but do not appear in the row.
    lib.exec("INSERT INTO setlist_items (uuid, setlist_id, score_id, sort_order, transposition, capo, autoscroll_speed, "
             "bpm, notes, font_size, show_chords, preferred_accidentals, instrument_mode, fit_to_screen, duration_sec, "
             "kind, label) VALUES ('i1', ?, ?, 0, 2, 1, 0.5, 100, 'softly', 2.0, 0, 'sharp', 'bass', 1, 240, 'song', "
             "'Opening')",
             {setlist, score});
    const auto folder = lib.insert("INSERT INTO setlist_tags (uuid, name, sort_order, icon_name, created_at) VALUES "
                                   "('F1', 'Masses', 5, 'church', '2024-02-03T04:05:06.000Z')");
    lib.folderLink(setlist, folder);

    const LibrarySnapshot snapshot = lib.read();
    struct Case {
        RowId id;
        std::string fields;
        // The content key, set for the score alone; the other kinds must have none.
        std::optional<std::string> content;
    };
    // The uuids of the three link rows are written out rather than computed, so a change in how
    // link ids are made fails here, where tests that call BrametSyncIds would follow it unnoticed.
    const Case cases[] = {
        {RowId("collection", "c1"),
         R"({"name":"Choir","numbered":true,"position":4,"createdAt":"2024-03-05T14:07:09.120Z"})"},
        {RowId("song", "s1"),
         R"({"title":"Title","artist":"Artist","collection":"c1","bookletNumber":"12a","rightsSociety":"SIAE",
             "ccli":"7654321","cover":")" + contentHash(std::string_view("jpeg bytes")) +
             R"(","createdAt":"2024-01-02T03:04:05.006007Z"})"},
        {RowId("score", "v1"),
         R"({"song":"s1","versionLabel":"Live","musicalKey":"Am","bpm":96,"contentType":"text",
             "sourceUrl":"https://src","pdfRemoteUrl":"https://p/x.pdf","instrument":"guitar","durationSec":215,
             "timeSignature":"6/8","notes":"slow","createdAt":"2024-01-02T03:04:05.000Z","transposeOffset":-2,
             "capo":3,"playBpm":88,"preferredAccidentals":"flat","chordNotation":"latin"})",
         hashOfText(text)},
        {RowId("tag", "t1"), R"({"name":"Hymns","colorIndex":7})"},
        {RowId("song_tag", "196b7a7e-ff75-598c-b3c8-6f4a1fbb75f1"), R"({"song":"s1","tag":"t1"})"},
        {RowId("media_link", "cbe4864f-82cf-58df-ad28-9fa1fbf3c593"),
         R"({"song":"s1","kind":"youtube","url":"https://www.youtube.com/watch?v=x","label":"Take 2","position":1,
             "createdAt":"2024-05-06T07:08:09.010Z"})"},
        {RowId("setlist", "L1"),
         R"({"name":"Sunday","description":"Mass","date":"2025-06-01T10:00:00.000Z","isArchived":true,
             "venue":"Chapel","lyricsOnly":true,"cover":null,"collection":"c1","createdAt":"2024-02-03T04:05:06.007Z",
             "items":["i1"]})"},
        {RowId("setlist_item", "i1"),
         R"({"setlist":"L1","score":"v1","transposition":2,"capo":1,"bpm":100,"notes":"softly",
             "preferredAccidentals":"sharp","kind":null,"label":"Opening","durationSec":240})"},
        {RowId("setlist_tag", "F1"),
         R"({"name":"Masses","sortOrder":5,"iconName":"church","createdAt":"2024-02-03T04:05:06.000Z"})"},
        {RowId("setlist_tag_link", "9c5b3c2a-f62a-519c-809b-246230b670c0"), R"({"setlist":"L1","tag":"F1"})"},
    };
    for (const Case& c : cases) {
        const PlainRow* row = snapshot.find(c.id);
        // Stops the test before the row is dereferenced below.
        ASSERT_NE(row, nullptr) << c.id.toString();
        EXPECT_EQ(*row, plainRowOf(c.fields, c.content)) << c.id.toString() << "\n  read: " << row->toString();
        // Exactly the schema's fields of the kind, no column that sync does not carry.
        std::vector<std::string> names;
        for (const auto& [name, value] : row->fields()) names.push_back(name);
        // Compares the names as a list, so the order of the fields must match the schema as well.
        EXPECT_EQ(names, brametSyncSchema().find(c.id.kind())->fields()) << c.id.toString();
    }
    // The ten above and the default collection.
    EXPECT_EQ(snapshot.size(), std::size(cases) + 1);
    // The text went to the blob store to be served later.
    EXPECT_EQ(lib.keys.texts, std::vector<std::string>{text});
}

// The collection's uuid is looked up whether or not that collection is deleted, and becomes null
// only when there is no such row at all.
TEST(LibrarySnapshotReader, SongsAndSetlistsNameTheirCollectionDeletedOrNot) {
    test::SyncReadLibrary lib;
    const auto gone = lib.collection("c-gone", true);
    lib.song("s-in-gone", false, gone);
    lib.song("s-default");
    lib.setlist("L-in-gone", false, gone);
    // Rows of an older library whose collection is no longer there.
    lib.exec("PRAGMA foreign_keys = OFF");
    lib.song("s-in-none", false, 99);
    lib.setlist("L-in-none", false, 99);
    lib.exec("PRAGMA foreign_keys = ON");
    const LibrarySnapshot snapshot = lib.read();
    // The collection's own row is hidden, while the song and setlist in it still name it below.
    EXPECT_FALSE(snapshot.contains(RowId("collection", "c-gone")));
    const struct {
        RowId id;
        JsonValue collection;
    } cases[] = {
        {RowId("song", "s-in-gone"), "c-gone"},
        {RowId("song", "s-in-none"), nullptr},
        {RowId("song", "s-default"), kDefaultCollection},
        {RowId("setlist", "L-in-gone"), "c-gone"},
        {RowId("setlist", "L-in-none"), nullptr},
    };
    for (const auto& c : cases) {
        const PlainRow* row = snapshot.find(c.id);
        ASSERT_NE(row, nullptr) << c.id.toString();
        EXPECT_EQ(*row->field("collection"), c.collection) << c.id.toString();
    }
}

// For most links and items just one side is deleted, so each hidden row points to a single rule.
// The hidden and shown lists together with the total size leave no room for an unexpected row.
TEST(LibrarySnapshotReader, DeletedRowsHideWhatHangsOnThem) {
    test::SyncReadLibrary lib;
    const auto liveSong = lib.song("s-live");
    const auto goneSong = lib.song("s-gone", true);
    const auto liveScore = lib.textScore("v-live", liveSong);
    // The version itself is alive; only its song is deleted.
    const auto orphan = lib.textScore("v-of-gone-song", goneSong);
    lib.textScore("v-deleted", liveSong, "x", true);
    const auto deletedScore = lib.textScore("v-deleted-2", liveSong, "y", true);
    const auto liveTag = lib.tag("t-live");
    const auto goneTag = lib.tag("t-gone", true);
    // Three links cover the cases: song deleted, tag deleted, both alive. Only the last may be
    // read.
    lib.songTag(goneSong, liveTag);
    lib.songTag(liveSong, goneTag);
    lib.songTag(liveSong, liveTag);
    lib.media(goneSong, "spotify", "https://open.spotify.com/track/1");
    const auto liveSetlist = lib.setlist("L-live");
    const auto goneSetlist = lib.setlist("L-gone", true);
    // Three items go into the live setlist, and two of them are hidden through their version: one
    // by its deleted song, one by its own deletion.
    lib.item("i-of-gone-song", liveSetlist, orphan, 0);
    lib.item("i-of-deleted-version", liveSetlist, deletedScore, 1);
    lib.item("i-in-gone-setlist", goneSetlist, liveScore, 0);
    lib.item("i-live", liveSetlist, liveScore, 2);
    const auto liveFolder = lib.folder("F-live", "A");
    const auto goneFolder = lib.folder("F-gone", "B", true);
    // Each folder link has exactly one deleted end, so either end must be enough to hide it.
    lib.folderLink(goneSetlist, liveFolder);
    lib.folderLink(liveSetlist, goneFolder);

    const LibrarySnapshot snapshot = lib.read();
    const RowId hidden[] = {
        RowId("song", "s-gone"),
        RowId("score", "v-of-gone-song"),
        RowId("score", "v-deleted"),
        RowId("tag", "t-gone"),
        RowId("song_tag", BrametSyncIds::songTag("s-gone", "t-live")),
        RowId("song_tag", BrametSyncIds::songTag("s-live", "t-gone")),
        RowId("media_link", BrametSyncIds::mediaLink("s-gone", "spotify", "https://open.spotify.com/track/1")),
        RowId("setlist", "L-gone"),
        RowId("setlist_item", "i-of-gone-song"),
        RowId("setlist_item", "i-of-deleted-version"),
        RowId("setlist_item", "i-in-gone-setlist"),
        RowId("setlist_tag", "F-gone"),
        RowId("setlist_tag_link", BrametSyncIds::setlistTagLink("L-gone", "F-live")),
        RowId("setlist_tag_link", BrametSyncIds::setlistTagLink("L-live", "F-gone")),
    };
    for (const RowId& id : hidden) EXPECT_FALSE(snapshot.contains(id)) << id.toString();
    const RowId shown[] = {
        RowId("song", "s-live"),       RowId("score", "v-live"),
        RowId("tag", "t-live"),        RowId("song_tag", BrametSyncIds::songTag("s-live", "t-live")),
        RowId("setlist", "L-live"),    RowId("setlist_item", "i-live"),
        RowId("setlist_tag", "F-live"),
    };
    for (const RowId& id : shown) EXPECT_TRUE(snapshot.contains(id)) << id.toString();
    // Seven shown rows and the default collection make eight.
    EXPECT_EQ(snapshot.size(), std::size(shown) + 1);
    // The setlist's list must follow the same rule as the item rows, or it would name two items
    // that have no row.
    EXPECT_EQ(*snapshot.find(RowId("setlist", "L-live"))->field("items"), JsonValue::list({"i-live"}));
}

TEST(LibrarySnapshotReader, ContentIsTheKeyOfWhatThisDeviceHolds) {
    test::SyncReadLibrary lib;
    const auto song = lib.song("s1");
    const auto pdf = lib.file.folder() / "score.pdf";
    writeFile(pdf, "%PDF-1.4 pages");
    // This path is never written to, so the version points to a file that is not there.
    const auto missing = lib.file.folder() / "gone.pdf";
    struct Case {
        const char* uuid;
        const char* type;
        std::optional<std::string> path;
        std::optional<std::string> text;
        std::optional<std::string> content;
    };
    // Leading spaces, a two-byte letter and mixed line ends: the hash is taken over the text
    // exactly as stored.
    const std::string exact = "  {title: é}\r\n\n";
    // The stored type decides which column counts. A PDF without a path gets no key even though it
    // has text, and an unloaded version gets none even though it has both text and an existing
    // file. An empty text is still content and has a hash, while a null one has none.
    const Case cases[] = {
        {"text", "text", std::nullopt, exact, hashOfText(exact)},
        {"text without text", "text", std::nullopt, std::nullopt, std::nullopt},
        {"empty text", "text", std::nullopt, "", hashOfText("")},
        {"pdf", "pdf", pdf.string(), std::nullopt, contentHash(std::string_view("%PDF-1.4 pages"))},
        {"pdf missing", "pdf", missing.string(), std::nullopt, std::nullopt},
        {"pdf without path", "pdf", std::nullopt, "stale text", std::nullopt},
        {"pdf path is a folder", "pdf", lib.file.folder().string(), std::nullopt, std::nullopt},
        {"unloaded with text", "unloaded", pdf.string(), "text", std::nullopt},
        // An unknown stored type reads as unloaded, as the library list reads it.
        {"unknown type", "midi", std::nullopt, "text", std::nullopt},
    };
    // Keeps null and the empty string apart when binding, since the two read differently.
    auto orNull = [](const std::optional<std::string>& v) { return v ? SqlValue(*v) : SqlValue(SqlNull{}); };
    for (const Case& c : cases) {
        lib.exec("INSERT INTO scores (uuid, song_id, content_type, pdf_local_path, text_raw_chord_pro, created_at, "
                 "updated_at) VALUES (?, ?, ?, ?, ?, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
                 {c.uuid, song, c.type, orNull(c.path), orNull(c.text)});
    }
    const LibrarySnapshot snapshot = lib.read();
    for (const Case& c : cases) {
        const PlainRow* row = snapshot.find(RowId("score", c.uuid));
        ASSERT_NE(row, nullptr) << c.uuid;
        EXPECT_EQ(row->content(), c.content) << c.uuid;
    }
    // The row carries the type it was read as, not the stored "midi".
    EXPECT_EQ(*snapshot.find(RowId("score", "unknown type"))->field("contentType"), JsonValue("unloaded"));
    // Only the loaded texts went to the store; the PDF paths were asked for.
    EXPECT_EQ(lib.keys.texts, (std::vector<std::string>{exact, ""}));
    // The three are the present, the missing and the folder path. The PDF without a path asks for
    // nothing, nor does the unloaded version, whose path is set.
    EXPECT_EQ(lib.keys.fileAsks, 3);
}

// A link's id depends on song, kind and url, so two stored links that agree in these would be the
// same row. The one stored first gives the row, label included.
TEST(LibrarySnapshotReader, MediaLinksOfOneSongKindAndUrlGiveOneRowAndLocalAudioNone) {
    test::SyncReadLibrary lib;
    const auto song = lib.song("s1");
    const std::string url = "https://www.youtube.com/watch?v=x";
    lib.media(song, "youtube", url, "first");
    lib.media(song, "youtube", url, "second");
    // The same url under another kind has its own id and so its own row.
    lib.media(song, "youtubeMusic", url, "other kind");
    lib.media(song, "localAudio", "/home/me/take.mp3");
    lib.media(song, "vinyl", "https://shop/record");
    const LibrarySnapshot snapshot = lib.read();
    // Five links are stored and three rows come out: the repeated one is merged and the local
    // audio one left out.
    const struct {
        std::string uuid;
        JsonValue label;
    } cases[] = {
        {BrametSyncIds::mediaLink("s1", "youtube", url), "first"},
        {BrametSyncIds::mediaLink("s1", "youtubeMusic", url), "other kind"},
        // A stored kind that is no member reads as "other", its uuid made so.
        {BrametSyncIds::mediaLink("s1", "other", "https://shop/record"), nullptr},
    };
    for (const auto& c : cases) {
        const PlainRow* row = snapshot.find(RowId("media_link", c.uuid));
        ASSERT_NE(row, nullptr) << c.uuid;
        EXPECT_EQ(*row->field("label"), c.label);
    }
    std::size_t links = 0;
    // A comparison adds 1 when true, so this counts the media links among all rows.
    for (const auto& [id, row] : snapshot.rows()) links += id.kind() == "media_link";
    EXPECT_EQ(links, std::size(cases));
    EXPECT_EQ(*snapshot.find(RowId("media_link", cases[2].uuid))->field("kind"), JsonValue("other"));
}

TEST(LibrarySnapshotReader, SetlistItemsInOrderWithPausesNotesAndNoSongWithoutAVersion) {
    test::SyncReadLibrary lib;
    const auto song = lib.song("s1");
    const auto score = lib.textScore("v1", song);
    const auto setlist = lib.setlist("L1");
    // Sets both flags to 0, which has to read as false and not as null.
    lib.exec("UPDATE setlists SET is_archived = 0, lyrics_only = 0 WHERE id = ?", {setlist});
    // Inserted out of order; two share a sort order and go by id.
    lib.item("i-late", setlist, score, 5);
    // The two items at sort order 2 are stored in the order they are expected, so their row ids
    // settle the tie.
    lib.item("i-tie-first", setlist, score, 2);
    lib.item("i-tie-second", setlist, std::nullopt, 2, "pause");
    lib.item("i-song-without-version", setlist, std::nullopt, 1);
    lib.item("i-note", setlist, std::nullopt, 0, "note");
    // A setlist without items must have an empty list, not a missing or null field.
    lib.setlist("L-empty");
    const LibrarySnapshot snapshot = lib.read();

    const PlainRow* row = snapshot.find(RowId("setlist", "L1"));
    ASSERT_NE(row, nullptr);
    // The sort orders are 0, 2, 2 and 5. The item at 1 is a song without a version, so it is left
    // out of the list and gets no row.
    EXPECT_EQ(*row->field("items"), JsonValue::list({"i-note", "i-tie-first", "i-tie-second", "i-late"}));
    EXPECT_EQ(*row->field("isArchived"), JsonValue(false));
    EXPECT_EQ(*row->field("lyricsOnly"), JsonValue(false));
    EXPECT_EQ(*snapshot.find(RowId("setlist", "L-empty"))->field("items"), JsonValue::list({}));
    EXPECT_FALSE(snapshot.contains(RowId("setlist_item", "i-song-without-version")));
    // A pause or note has a kind and no score. An ordinary song item has its score, and its kind
    // stays null.
    const struct {
        const char* uuid;
        JsonValue score;
        JsonValue kind;
    } cases[] = {
        {"i-note", nullptr, "note"},
        {"i-tie-second", nullptr, "pause"},
        {"i-tie-first", "v1", nullptr},
    };
    for (const auto& c : cases) {
        const PlainRow* item = snapshot.find(RowId("setlist_item", c.uuid));
        ASSERT_NE(item, nullptr) << c.uuid;
        EXPECT_EQ(*item->field("score"), c.score) << c.uuid;
        EXPECT_EQ(*item->field("kind"), c.kind) << c.uuid;
    }
}

// The five fields that come from the settings table must be present and null, since a row without
// them would not have the schema's fields.
TEST(LibrarySnapshotReader, AVersionWithoutSettingsHasNullSettingsFields) {
    test::SyncReadLibrary lib;
    lib.textScore("v1", lib.song("s1"));
    const LibrarySnapshot snapshot = lib.read();
    const PlainRow* row = snapshot.find(RowId("score", "v1"));
    ASSERT_NE(row, nullptr);
    for (const char* field : {"transposeOffset", "capo", "playBpm", "preferredAccidentals", "chordNotation"}) {
        // Tells a missing field from a null one, and stops before the next line would dereference
        // a null pointer.
        ASSERT_NE(row->field(field), nullptr) << field;
        EXPECT_TRUE(row->field(field)->isNull()) << field;
    }
}

TEST(LibrarySnapshotReader, TimesAreUtcWithMicrosecondsOnlyWhenSet) {
    struct Case {
        const char* stored;
        const char* read;
    };
    // The fraction has three digits when the microseconds below the millisecond are zero,
    // otherwise six: .120000 reads as .120, while .000001 is kept. With an offset the date can
    // move too: 23:30 at -02:00 is 01:30 of the next day.
    const Case cases[] = {
        {"2024-03-05T14:07:09.120Z", "2024-03-05T14:07:09.120Z"},
        {"2024-03-05T14:07:09.120456Z", "2024-03-05T14:07:09.120456Z"},
        {"2024-03-05T14:07:09.000001Z", "2024-03-05T14:07:09.000001Z"},
        {"2024-03-05T14:07:09.120000Z", "2024-03-05T14:07:09.120Z"},
        // Stored in local time: turned to UTC first.
        {"2024-03-05T15:07:09.120 +01:00", "2024-03-05T14:07:09.120Z"},
        {"2024-03-05T23:30:00.000456 -02:00", "2024-03-06T01:30:00.000456Z"},
        {"1970-01-01T00:00:00.000Z", "1970-01-01T00:00:00.000Z"},
    };
    test::SyncReadLibrary lib;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        lib.exec("INSERT INTO tags (uuid, name, color_index) VALUES (?, 'x', 0)", {"t" + std::to_string(i)});
        // Folders serve as carriers here, because their row shows the stored creation time as
        // createdAt.
        lib.exec("INSERT INTO setlist_tags (uuid, name, created_at) VALUES (?, ?, ?)",
                 {"F" + std::to_string(i), "folder " + std::to_string(i), std::string(cases[i].stored)});
    }
    const LibrarySnapshot snapshot = lib.read();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const PlainRow* row = snapshot.find(RowId("setlist_tag", "F" + std::to_string(i)));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(*row->field("createdAt"), JsonValue(cases[i].read)) << cases[i].stored;
    }
    // And the static form the statistics files use.
    EXPECT_EQ(LibrarySnapshotReader::isoOf(DateTime::utc(DateTime::Microseconds(std::chrono::microseconds(1'500)))),
              "1970-01-01T00:00:00.001500Z");
    // An empty time gives an empty result, not the text of some default time.
    EXPECT_EQ(LibrarySnapshotReader::isoOf(std::optional<DateTime>()), std::nullopt);
}

// Rows of one read share the value of a stored text they have in common;
// more distinct texts than the read keeps at once, texts that differ only in
// their bytes' order and texts that are no valid UTF-8 each still read as
// their own.
TEST(LibrarySnapshotReader, RowsSharingStoredTextsEachReadTheirOwn) {
    test::SyncReadLibrary lib;
    // Song i and song i + 1500 share their artist and time, so each of the 1500 distinct values is
    // met twice, with many others in between.
    constexpr int kSongs = 3000;
    constexpr int kDistinct = 1500;
    // The recursive part counts i from 0 to 2999. The first value bound is the number of songs;
    // the other five are the number of distinct texts, one for each modulo. The 'x' in updated_at
    // is not a time, so this read also relies on that column not being parsed.
    lib.exec("INSERT INTO songs (uuid, title, artist, created_at, updated_at) "
             "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1) "
             "SELECT 's' || i, 'Song ' || i, 'Artist ' || (i % ?), "
             "printf('2024-01-01T%02d:%02d:%02d.%03dZ', (i % ?) / 600, (i % ?) / 60 % 10, (i % ?) % 60, i % ? % 997), "
             "'x' FROM n",
             {std::int64_t{kSongs}, std::int64_t{kDistinct}, std::int64_t{kDistinct}, std::int64_t{kDistinct},
              std::int64_t{kDistinct}, std::int64_t{kDistinct}});
    // One time twice in other forms, and a text that is not UTF-8.
    lib.exec("INSERT INTO songs (uuid, title, artist, created_at, updated_at) VALUES "
             "('local', 'x', 'tsitrA', '2024-03-05T15:07:09.120 +01:00', 'x'), "
             "('utc', 'x', 'Artist', '2024-03-05T14:07:09.120Z', 'x'), "
             "('bad1', 'x', CAST(X'41FF42' AS TEXT), '2024-03-05T14:07:09.120Z', 'x'), "
             "('bad2', 'x', CAST(X'41FF42' AS TEXT), '2024-03-05T15:07:09.120 +01:00', 'x')");
    // One read covers the generated songs and the four special ones, so they pass through the same
    // sharing of values.
    const LibrarySnapshot snapshot = lib.read();
    // Returns a value, so it cannot use ASSERT. A missing row or field gives "absent", which
    // equals none of the expected values, and so the caller's check fails without a null being
    // dereferenced.
    auto field = [&](const std::string& uuid, const char* name) {
        const PlainRow* row = snapshot.find(RowId("song", uuid));
        EXPECT_NE(row, nullptr) << uuid;
        return row && row->field(name) ? *row->field(name) : JsonValue("absent");
    };
    for (int i = 0; i < kSongs; ++i) {
        const int k = i % kDistinct;
        char created[32];
        // Must stay in step with the printf in the SQL above. For k = 1234 both give 02:00:34.237:
        // 1234 / 600 is 2, 20 % 10 is 0, 1234 % 60 is 34 and 1234 % 997 is 237.
        std::snprintf(created, sizeof created, "2024-01-01T%02d:%02d:%02d.%03dZ", k / 600, k / 60 % 10, k % 60, k % 997);
        const std::string uuid = "s" + std::to_string(i);
        // ASSERT ends the test at the first wrong row, where EXPECT could print thousands of
        // failures.
        ASSERT_EQ(field(uuid, "artist"), JsonValue("Artist " + std::to_string(k))) << uuid;
        ASSERT_EQ(field(uuid, "createdAt"), JsonValue(created)) << uuid;
    }
    // The same letters as "Artist" in reverse, so a lookup that went by length or by a sum of the
    // bytes would confuse the two.
    EXPECT_EQ(field("local", "artist"), JsonValue("tsitrA"));
    EXPECT_EQ(field("utc", "artist"), JsonValue("Artist"));
    // Two stored forms of one instant, each used by two rows, must give the same text.
    for (const char* uuid : {"local", "utc", "bad1", "bad2"}) {
        EXPECT_EQ(field(uuid, "createdAt"), JsonValue("2024-03-05T14:07:09.120Z")) << uuid;
    }
    // The literal is split because B is a hex digit and would otherwise be read as part of the
    // escape. The invalid byte must come through unchanged.
    EXPECT_EQ(field("bad1", "artist"), JsonValue(std::string("A\xFF" "B")));
    EXPECT_EQ(field("bad2", "artist"), JsonValue(std::string("A\xFF" "B")));
}

// A stored time that does not read fails the read even when the same read
// met good times before it.
TEST(LibrarySnapshotReader, ABadTimeAfterGoodOnesStillFailsTheRead) {
    test::SyncReadLibrary lib;
    // The first two rows share a good time, so the third is parsed after a value has already been
    // read and reused. It must neither get that value nor be skipped.
    lib.exec("INSERT INTO songs (uuid, title, created_at, updated_at) VALUES "
             "('s1', 'x', '2024-03-05T14:07:09.120Z', 'x'), ('s2', 'x', '2024-03-05T14:07:09.120Z', 'x'), "
             "('s3', 'x', 'not a time', 'x')");
    EXPECT_THROW(lib.read(), std::exception);
}

// Every row of a read, in the read's order, as text: kind, uuid, each field
// in its place with its canonical JSON, and the content key.
std::string readerDigestText(const LibrarySnapshot& snapshot) {
    // The text follows the order of the rows and of their fields, so a change in either shows up
    // in the digest, not only a change of values.
    std::string out;
    for (const auto& [id, row] : snapshot.rows()) {
        out += id.kind() + '\t' + id.uuid();
        for (const auto& [name, value] : row.fields()) out += '\t' + name + '=' + canonicalJsonEncode(value);
        // A dash stands for a row without content, so the last column is present on each line.
        out += '\t' + row.content().value_or("-") + '\n';
    }
    return out;
}

// A library with a bit of everything the reader turns into rows: shared and
// distinct texts, texts that are no UTF-8, times in UTC and local forms with
// and without microseconds, deleted rows of each kind, PDFs present and
// missing, covers, settings on some versions, repeated and local-audio media
// links, items of every kind with tied sort orders. Fixed uuids and times.
void writeReaderPinLibrary(test::SyncReadLibrary& lib) {
    // Each value below is computed from the loop counters, with no clock or random source. The
    // pinned digest depends on the rows, so changing a value that shows in them means pinning a
    // new digest.
    const auto folder = lib.file.folder();
    writeFile(folder / "cover-a.jpg", "cover a");
    writeFile(folder / "sheet-a.pdf", "%PDF-1.4 sheet a");
    // Songs whose number divides by three and the last setlist go into this collection; the rest
    // use row id 1.
    const std::int64_t c2 = lib.insert(
        "INSERT INTO collections (uuid, name, numbered, position, created_at, updated_at) VALUES "
        "('col-2', 'Choir book', 1, 3, '2024-03-05T15:07:09.120 +01:00', 'x')");
    lib.insert("INSERT INTO collections (uuid, name, numbered, position, created_at, updated_at, deleted_at) VALUES "
               "('col-3', NULL, 0, 1, '2024-03-05T14:07:09.000001Z', 'x', '2025-01-01T00:00:00.000Z')");
    std::vector<std::int64_t> tags;
    // Tag 2 has a name with two-byte letters and tag 4 is deleted, so the links to tag 4 must not
    // appear.
    for (int t = 0; t < 5; ++t) {
        tags.push_back(lib.insert("INSERT INTO tags (uuid, name, color_index, deleted_at) VALUES (?, ?, ?, ?)",
                                  {"tag-" + std::to_string(t), t == 2 ? SqlValue(std::string("\xC3\xA9t\xC3\xA9")) : SqlValue("Tag " + std::to_string(t)),
                                   std::int64_t{t}, test::SyncReadLibrary::deletedAt(t == 4)}));
    }
    // The first and third are the same instant in UTC and at +01:00, so they must read alike. The
    // second has microseconds, and the last sits just before a year's end.
    const char* const times[] = {"2024-01-02T03:04:05.006Z", "2024-01-02T03:04:05.006007Z",
                                 "2024-01-02T04:04:05.006 +01:00", "2023-12-31T23:59:59.999Z"};
    // Filled with two versions per song, so the version v of song i is at index 2 * i + v.
    std::vector<std::int64_t> scores;
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        // Song 7 has a byte that is not UTF-8, and multiples of five have an accented letter.
        SqlValue title = i == 7 ? SqlValue(std::string("Bad \xFF title")) : SqlValue(i % 5 == 0 ? "Canci\xC3\xB3n " + n : "Song " + n);
        // Every sixth song has a cover path. The file exists for 0, 12, 24 and 36 and is missing
        // for 6, 18 and 30.
        SqlValue cover = i % 6 == 0 ? SqlValue((folder / (i % 12 == 0 ? "cover-a.jpg" : "cover-missing.jpg")).string())
                                    : SqlValue(SqlNull{});
        // Songs 10, 21 and 32 are deleted, and with them their versions, links and the setlist
        // items that play them must stay out.
        const std::int64_t song = lib.insert(
            "INSERT INTO songs (uuid, title, artist, created_at, updated_at, deleted_at, collection_id, booklet_number, "
            "rights_society, ccli, cover_art_path) VALUES (?, ?, ?, ?, 'x', ?, ?, ?, ?, ?, ?)",
            {"song-" + n, title, i % 4 == 3 ? SqlValue(SqlNull{}) : SqlValue("Artist \"" + std::to_string(i % 7) + "\""),
             std::string(times[i % 4]), test::SyncReadLibrary::deletedAt(i % 11 == 10), i % 3 == 0 ? c2 : std::int64_t{1},
             i % 2 == 0 ? SqlValue(std::to_string(i) + "a") : SqlValue(SqlNull{}), SqlValue(std::string("SIAE")),
             SqlValue(std::to_string(1000 + i)), cover});
        for (int v = 0; v < 2; ++v) {
            // Spreads the content cases over the versions: 3 is a PDF, 4 a text version without
            // text, 5 unloaded, 6 a text with invalid UTF-8, and the others plain texts.
            const int kind = (i + v) % 9;
            const std::string type = kind == 3 ? "pdf" : kind == 5 ? "unloaded" : "text";
            SqlValue text = kind == 4 ? SqlValue(SqlNull{})
                                      : SqlValue("{title: Song " + n + "}\n[G]La la " + std::to_string(v) + "\t\r\n\xE2\x99\xAA");
            if (kind == 6) text = SqlValue(std::string("{title: bad}\n\xC3("));
            // The PDF file is there for even songs and missing for odd ones. Version 1 of song 2
            // finds its file; version 0 of song 3 does not.
            SqlValue pdf = kind == 3 ? SqlValue((folder / (i % 2 == 0 ? "sheet-a.pdf" : "sheet-missing.pdf")).string())
                                     : SqlValue(SqlNull{});
            // Besides the deleted songs, the second version of songs 12, 25 and 38 is deleted by
            // itself, while the first stays.
            const std::int64_t score = lib.insert(
                "INSERT INTO scores (uuid, song_id, version_label, musical_key, bpm, content_type, text_raw_chord_pro, "
                "pdf_local_path, source_url, pdf_remote_url, instrument, duration_sec, time_signature, notes, created_at, "
                "updated_at, deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'x', ?)",
                {"version-" + n + "-" + std::to_string(v), song, v == 0 ? SqlValue(SqlNull{}) : SqlValue(std::string("Live")),
                 SqlValue(std::string(i % 2 == 0 ? "G" : "Am")), i % 3 == 0 ? SqlValue(SqlNull{}) : SqlValue(std::int64_t{90 + i}),
                 type, text, pdf, SqlValue("https://src/" + n), SqlValue(SqlNull{}),
                 SqlValue(std::string(v == 0 ? "guitar" : "bass")), i % 4 == 0 ? SqlValue(std::int64_t{200 + i}) : SqlValue(SqlNull{}),
                 SqlValue(std::string("4/4")), i % 8 == 0 ? SqlValue(std::string("slow\nthen fast")) : SqlValue(SqlNull{}),
                 std::string(times[(i + v) % 4]), test::SyncReadLibrary::deletedAt(i % 13 == 12 && v == 1)});
            scores.push_back(score);
            // Only every third combination gets settings, so score rows with and without them are
            // both read. The offsets run from -2 to 2 and so include zero.
            if ((i + v) % 3 == 0) {
                lib.exec("INSERT INTO score_settings (score_id, transpose_offset, capo, bpm, preferred_accidentals, "
                         "chord_notation, updated_at) VALUES (?, ?, ?, ?, ?, ?, 'x')",
                         {score, std::int64_t{(i % 5) - 2}, i % 2 == 0 ? SqlValue(SqlNull{}) : SqlValue(std::int64_t{2}),
                          SqlValue(std::int64_t{100 + i}), SqlValue(std::string(i % 2 == 0 ? "flat" : "sharp")),
                          i % 4 == 0 ? SqlValue(std::string("latin")) : SqlValue(SqlNull{})});
            }
        }
        lib.songTag(song, tags[static_cast<std::size_t>(i % 5)]);
        // The second tag is two places further on in a ring of five, so it is never the one linked
        // on the line above.
        if (i % 3 == 0) lib.songTag(song, tags[static_cast<std::size_t>((i + 2) % 5)]);
        if (i % 2 == 0) lib.media(song, "youtube", "https://www.youtube.com/watch?v=" + n, i % 4 == 0 ? "Take" : std::optional<std::string>());
        // Repeats the link of the line above with another label, so these songs have two stored
        // links with one id.
        if (i % 4 == 0) lib.media(song, "youtube", "https://www.youtube.com/watch?v=" + n, "Again");
        if (i % 5 == 0) lib.media(song, "localAudio", "/home/me/" + n + ".mp3");
        if (i % 6 == 0) lib.media(song, "spotify", "https://open.spotify.com/track/" + n);
    }
    // The middle folder is deleted, which hides the link of setlist 1 below.
    std::vector<std::int64_t> folders{lib.folder("folder-0", "Masses"), lib.folder("folder-1", "Gone", true),
                                      lib.folder("folder-2", "Weddings")};
    // Four setlists, the last one deleted, so its twelve items and its folder link are hidden with
    // it.
    for (int l = 0; l < 4; ++l) {
        const std::string n = std::to_string(l);
        const std::int64_t setlist = lib.insert(
            "INSERT INTO setlists (uuid, name, description, date, is_archived, venue, lyrics_only, cover_path, "
            "collection_id, created_at, updated_at, deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'x', ?)",
            {"setlist-" + n, "Gig " + n, l == 1 ? SqlValue(std::string("Long night")) : SqlValue(SqlNull{}),
             SqlValue(std::string(times[l])), std::int64_t{l % 2}, SqlValue(std::string("Hall")), std::int64_t{l == 2},
             l == 0 ? SqlValue((folder / "cover-a.jpg").string()) : SqlValue(SqlNull{}), l == 3 ? c2 : std::int64_t{1},
             std::string(times[(l + 1) % 4]), test::SyncReadLibrary::deletedAt(l == 3)});
        for (int k = 0; k < 12; ++k) {
            // Item 4 is a note, item 8 a pause, and item 10 a song without a version, which must
            // not be read.
            const std::string kind = k == 4 ? "note" : k == 8 ? "pause" : "song";
            // Steps through the versions: for setlist 1 and item 2 the index is 7 + 10 = 17, which
            // is version 1 of song 8. Some items land on deleted or hidden versions this way.
            SqlValue score = kind == "song" && k != 10 ? SqlValue(scores[static_cast<std::size_t>((l * 7 + k * 5) % scores.size())])
                                                       : SqlValue(SqlNull{});
            // The sort order is (k * 7) % 5, so items 0, 5 and 10 all have 0, and ties occur at
            // every position.
            lib.exec("INSERT INTO setlist_items (uuid, setlist_id, score_id, sort_order, kind, label, duration_sec, "
                     "transposition, capo, bpm, notes, preferred_accidentals) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {"item-" + n + "-" + std::to_string(k), setlist, score, std::int64_t{(k * 7) % 5}, kind,
                      kind == "song" ? SqlValue(SqlNull{}) : SqlValue(std::string("Tune up")),
                      k % 3 == 0 ? SqlValue(std::int64_t{60}) : SqlValue(SqlNull{}),
                      k % 2 == 0 ? SqlValue(std::int64_t{k - 5}) : SqlValue(SqlNull{}), SqlValue(SqlNull{}),
                      k % 4 == 1 ? SqlValue(std::int64_t{120}) : SqlValue(SqlNull{}),
                      k == 1 ? SqlValue(std::string("segue")) : SqlValue(SqlNull{}),
                      k % 5 == 0 ? SqlValue(std::string("flat")) : SqlValue(SqlNull{})});
        }
        // Setlists 0 and 2 get live folders. Setlist 1 gets the deleted one, and setlist 3 is
        // itself deleted, so just two folder links can be read.
        lib.folderLink(setlist, folders[static_cast<std::size_t>(l % 3)]);
    }
}

// The rows of a whole read, kept byte for byte as the reader has always
// built them: the digest of their text above over the library above, read
// with keys that count, and through a blob store cold and warm.
TEST(LibrarySnapshotReader, AWholeReadGivesTheSameRowsInTheSameOrderAsBefore) {
    test::SyncReadLibrary lib;
    writeReaderPinLibrary(lib);
    // Read with the library's own counting keys; the passes through a real blob store below are
    // compared with this text.
    const std::string text = readerDigestText(lib.read());
    // Stands for the library above, the text format and the reader together. On a mismatch the
    // whole text is printed, as the digest alone does not tell which row differs.
    constexpr std::string_view kPinned = "621d23b1484068be1f551c2ba84d7acd8388dd37016ac7f49f3d62f57feb411a";
    EXPECT_EQ(contentHash(text), kPinned) << text;
    // Declared before the store, so it is destroyed after it.
    test::TempDir blobs;
    FileBlobStore store(blobs.path(), nullptr);
    BlobStoreKeys keys(store);
    // Both passes use the same store and keys: the first starts with an empty store, the second
    // finds what the first left. The rows must not depend on which it is.
    for (const char* pass : {"cold", "warm"}) {
        const LibrarySnapshot snapshot =
            lib.db->run([&](DatabaseSession& s) { return LibrarySnapshotReader(s, keys).read(); }).get();
        EXPECT_EQ(readerDigestText(snapshot), text) << pass;
    }
    // Every text the rows name is served by the store.
    const LibrarySnapshot read = lib.read();
    for (const auto& [id, row] : read.rows()) {
        // PDFs and versions without content are passed over, as textOfHash is asked for texts
        // only.
        if (id.kind() == "score" && row.content() && row.field("contentType")->asString() == "text") {
            // The hash comes from a read with other keys, so this also shows that both kinds of
            // keys name a text alike.
            EXPECT_TRUE(store.textOfHash(*row.content(), nullptr).has_value()) << id.toString();
        }
    }
}

// Versions come in the order of their song and then their own id, songs in
// the order of their id, whatever order the rows were stored in.
TEST(LibrarySnapshotReader, VersionsComeByTheirSongThenTheirIdAndSongsByTheirId) {
    test::SyncReadLibrary lib;
    // The names run against the storage order: s-late is stored first and has the lower row id.
    // Sorting by uuid would put s-early first and fail the test.
    const std::int64_t late = lib.song("s-late");
    const std::int64_t early = lib.song("s-early");
    // The versions of the two songs are stored alternately, so plain storage order would mix them.
    lib.textScore("v-late-1", late);
    lib.textScore("v-early-1", early);
    lib.textScore("v-gone", early, "{title: gone}", true);
    lib.textScore("v-late-2", late);
    lib.textScore("v-early-2", early);
    std::vector<std::string> order;
    // Kept in a variable because the loop walks a part of the snapshot, which a temporary might
    // not keep alive for the whole loop.
    const LibrarySnapshot snapshot = lib.read();
    for (const auto& [id, row] : snapshot.rows()) {
        if (id.kind() == "song" || id.kind() == "score") order.push_back(id.uuid());
    }
    // The songs come before the versions, and the deleted version leaves no gap or entry.
    EXPECT_EQ(order, (std::vector<std::string>{"s-late", "s-early", "v-late-1", "v-late-2", "v-early-1", "v-early-2"}));
}

// Compares the whole list, so the order of the tables is fixed along with their names. A new
// synced table has to be added here at its place.
TEST(LibrarySnapshotReader, SyncedTablesAreTheElevenInOrder) {
    EXPECT_EQ(LibrarySnapshotReader::syncedTables(),
              (std::vector<std::string>{"collections", "songs", "tags", "scores", "score_settings", "song_tags",
                                        "song_media_links", "setlists", "setlist_items", "setlist_tags",
                                        "setlist_tag_links"}));
}

TEST(LibrarySnapshotReader, AnUnreadableColumnFailsTheReadWithTheDatabaseError) {
    test::SyncReadLibrary lib;
    lib.exec("INSERT INTO songs (uuid, title, created_at, updated_at) VALUES ('s1', 'x', 'not a time', 'x')");
    // Any type derived from std::exception will do. What matters is that the read as a whole fails
    // and does not return a snapshot lacking the song.
    EXPECT_THROW(lib.read(), std::exception);
}

}  // namespace
}  // namespace bramet
