/*
 * Upgrades library files of older schema versions and checks what they hold afterwards. Tests of a
 * whole upgrade build a legacy file raw, close that handle, let the app's own opening migrate it,
 * then reopen the file raw to compare rows and schema. Others open a current file and call single
 * data steps of SchemaMigrator on rows they insert. Both ways use the same fixed clock, so written
 * timestamps can be compared exactly. The last three tests cover a step that aborts, a reference
 * that was already broken and a step that would break one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/database/app_database.hpp"
#include "app/data/database/migrations.hpp"
#include "core/data/database_test_support.hpp"
#include "core/data/legacy_library.hpp"
#include "features/songs/domain/utils/chords/key_detector.hpp"

namespace bramet {
namespace {

using test::LibraryFile;
using test::RawFile;

// 1,700,000,000,000 ms after the epoch is 2023-11-14T22:13:20Z, the time the directive test
// expects in a settings row created by a step.
const DateTime kNow = DateTime::fromMillisecondsSinceEpoch(1'700'000'000'000, true);

// Replaces the wall clock, so a timestamp written during an upgrade is the same on each run.
AppDatabase::Options fixedClock() {
    AppDatabase::Options options;
    options.clock = [] { return kNow; };
    return options;
}

// Opens the file as the app does and waits for the opening to end; gives
// the error text of a failed opening, or empty.
std::string openAndMigrate(const LibraryFile& file) {
    // The handle goes out of scope on return, so the tests reopen the file raw after the app has
    // let go of it.
    auto db = file.openMain(fixedClock());
    try {
        // get() waits for the work and rethrows its failure here; reading a real table also shows
        // that the opened library answers queries.
        db->run([](DatabaseSession& s) { s.select("SELECT * FROM app_settings"); }).get();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// The reference for the upgrade tests: a file without a legacy schema, opened the same way as the
// old ones. It uses EXPECT because gtest's ASSERT macros return nothing and cannot stand in a
// function that returns a value.
std::vector<std::string> freshShape() {
    LibraryFile fresh;
    EXPECT_EQ(openAndMigrate(fresh), "");
    RawFile raw(fresh.file());
    return test::schemaShape(raw);
}

// NULL becomes the word "NULL", so a nullable column can be compared in one expectation. A value
// that is neither NULL nor text makes std::get throw.
std::string text(const SqlValue& value) { return isNull(value) ? "NULL" : std::get<std::string>(value); }
// NULL is not handled here: it throws std::bad_variant_access and fails the test.
std::int64_t integer(const SqlValue& value) { return std::get<std::int64_t>(value); }

TEST(MigrationsTest, NameBasedUuidMatchesTheRfcDerivation) {
    // uuid5(NAMESPACE_DNS, "python.org"), a widely published value.
    EXPECT_EQ(SongIdentity::nameBased("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "python.org"),
              "886313e1-3b8a-5372-9b90-0c9aee199e5d");
    // A namespace that is not a UUID is refused with an exception instead of yielding some
    // identifier.
    EXPECT_THROW(SongIdentity::nameBased("not-a-uuid", "x"), std::invalid_argument);
}

// Guards against drift between the upgrade path and the schema of new files: whichever version a
// library starts from, it must end with the same shape.
TEST(MigrationsTest, EveryOlderVersionUpgradesToTheSchemaOfANewFile) {
    const auto expected = freshShape();
    // An empty reference would make the comparisons below meaningless.
    ASSERT_FALSE(expected.empty());
    // Version 31 is the current one, so the loop covers each start from 1 to 30; a new schema
    // version has to raise both this bound and the expected number below.
    for (int version = 1; version <= 30; ++version) {
        SCOPED_TRACE("from version " + std::to_string(version));
        LibraryFile file;
        {
            // The inner scope closes the raw handle before the app opens the file.
            RawFile raw(file.file());
            test::createLegacySchema(raw, version);
        }
        // ASSERT ends the whole test at the first version that fails, and the trace above names
        // that version.
        ASSERT_EQ(openAndMigrate(file), "");
        RawFile raw(file.file());
        EXPECT_EQ(raw.queryInt("PRAGMA user_version"), 31);
        EXPECT_EQ(test::schemaShape(raw), expected);
        // The check returns one row per broken reference, so an empty result means that the
        // upgrade left none.
        EXPECT_TRUE(raw.query("PRAGMA foreign_key_check").empty());
    }
}

// Follows one small library from the first schema to the current one, with a row in each area the
// upgrade moves: scores, tags, capo, setlists, folders and app settings.
TEST(MigrationsTest, VersionOneLibraryKeepsItsDataThroughEveryStep) {
    LibraryFile file;
    {
        RawFile raw(file.file());
        test::createLegacySchema(raw, 1);
        // The two scores differ on purpose: the first has an artist, cover and key and hides "sot"
        // inside "isotope"; the second leaves those fields NULL but has a real tab block and a
        // source URL.
        raw.exec(
            "INSERT INTO scores (id, uuid, title, artist, cover_art_path, musical_key, content_type, "
            "text_raw_chord_pro, source_url, created_at, updated_at) VALUES "
            "(1, 'a1', 'Song One', 'Ann', 'covers/1.jpg', 'G', 'chordPro', '{title: One}\n[G]An isotope song', NULL, "
            "'2020-01-01T00:00:00.000Z', '2020-01-02T00:00:00.000Z'), "
            "(2, 'b2', 'Song Two', NULL, NULL, NULL, 'chordPro', '[C]Bass line\n{start_of_tab}\ne|--0--|\n{end_of_tab}', "
            "'https://tabs.ultimate-guitar.com/tab/x/y-bass-1234', "
            "'2020-02-01T00:00:00.000Z', '2020-02-02T00:00:00.000Z')");
        raw.exec("INSERT INTO tags (id, uuid, name, color_index) VALUES (7, 't7', 'Rock', 2)");
        raw.exec("INSERT INTO score_tags (score_id, tag_id) VALUES (2, 7)");
        raw.exec("INSERT INTO score_settings (score_id, capo, updated_at) VALUES (1, 3, '2020-01-01T00:00:00.000Z')");
        raw.exec(
            "INSERT INTO setlists (id, uuid, name, is_archived, created_at, updated_at) VALUES "
            "(4, 's4', 'Gig', 0, '2020-01-01T00:00:00.000Z', '2020-01-01T00:00:00.000Z')");
        raw.exec("INSERT INTO setlist_items (id, uuid, setlist_id, score_id, sort_order) VALUES (9, 'i9', 4, 1, 0)");
        raw.exec(
            "INSERT INTO setlist_tags (id, uuid, name, sort_order, icon_name, created_at) VALUES "
            "(3, 'f3', 'Folder', 0, 'folder', '2020-01-01T00:00:00.000Z')");
        raw.exec("INSERT INTO app_settings (id, theme_mode, updated_at) VALUES (1, 'dark', '2020-01-01T00:00:00.000Z')");
    }
    ASSERT_EQ(openAndMigrate(file), "");
    RawFile raw(file.file());

    // Each old score has become a song with the same id, which is why the old ids still work as
    // song ids below.
    auto songs = raw.query("SELECT id, uuid, title, artist, cover_art_path, created_at, collection_id FROM songs ORDER BY id");
    ASSERT_EQ(songs.size(), 2u);
    EXPECT_EQ(integer(songs[0][0]), 1);
    // The song's uuid is derived from the score's old one, so it can be recomputed here; a random
    // uuid would fail this comparison.
    EXPECT_EQ(text(songs[0][1]), legacySongUuid("a1"));
    EXPECT_EQ(text(songs[0][2]), "Song One");
    EXPECT_EQ(text(songs[0][3]), "Ann");
    EXPECT_EQ(text(songs[0][4]), "covers/1.jpg");
    EXPECT_EQ(text(songs[0][5]), "2020-01-01T00:00:00.000Z");
    // Songs from a version without collections land in the default collection, id 1.
    EXPECT_EQ(integer(songs[0][6]), 1);
    EXPECT_EQ(text(songs[1][1]), legacySongUuid("b2"));
    EXPECT_EQ(text(songs[1][3]), "NULL");

    // The score rows stay beside the new songs, each pointing at its own song and with the derived
    // columns filled in.
    auto scores = raw.query(
        "SELECT id, song_id, search_text, has_tab, instrument, text_raw_chord_pro FROM scores ORDER BY id");
    ASSERT_EQ(scores.size(), 2u);
    EXPECT_EQ(integer(scores[0][1]), 1);
    EXPECT_EQ(integer(scores[1][1]), 2);
    EXPECT_NE(text(scores[0][2]), "NULL");
    EXPECT_EQ(integer(scores[0][3]), 0);  // "sot" inside a word is no tab block
    EXPECT_EQ(integer(scores[1][3]), 1);
    EXPECT_EQ(text(scores[1][4]), "bass");

    // The tag was linked to score 2, so the link must now name song 2 and must not be doubled.
    EXPECT_EQ(raw.query("SELECT song_id, tag_id FROM song_tags").size(), 1u);
    EXPECT_EQ(raw.queryInt("SELECT song_id FROM song_tags WHERE tag_id = 7"), 2);
    EXPECT_EQ(raw.queryInt("SELECT capo FROM score_settings WHERE score_id = 1"), 3);
    // The setlist entry still refers to the score, and its new kind column reads "song".
    EXPECT_EQ(raw.queryInt("SELECT score_id FROM setlist_items WHERE id = 9"), 1);
    EXPECT_EQ(text(raw.query("SELECT kind FROM setlist_items WHERE id = 9")[0][0]), "song");
    EXPECT_EQ(raw.queryInt("SELECT collection_id FROM setlists WHERE id = 4"), 1);
    EXPECT_EQ(text(raw.query("SELECT theme_mode FROM app_settings")[0][0]), "dark");
    EXPECT_EQ(raw.queryInt("SELECT COUNT(*) FROM setlist_tags WHERE deleted_at IS NULL"), 1);
    // The old link tables must be gone once their rows have moved.
    EXPECT_EQ(raw.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('score_tags', 'score_media_links')"), 0);
    // Matching on both id and uuid proves that collection 1 is the default collection and not some
    // other row that took the id.
    EXPECT_EQ(raw.queryInt("SELECT COUNT(*) FROM collections WHERE id = 1 AND uuid = ?",
                           {std::string(AppDatabase::kDefaultCollectionUuid)}),
              1);
}


// Starts at the last version before songs and scores were split, so the split works on rows
// inserted here and not on rows reshaped by earlier steps.
TEST(MigrationsTest, VersionTwelveSplitMovesTagAndMediaLinksToTheSongs) {
    LibraryFile file;
    {
        RawFile raw(file.file());
        test::createLegacySchema(raw, 12);
        // Score 6 is soft-deleted and also carries the tag; score 5 is live and carries the media
        // link. Together they show that deletion marks and links both survive.
        raw.exec(
            "INSERT INTO scores (id, uuid, title, artist, content_type, created_at, updated_at, deleted_at) VALUES "
            "(5, 'u5', 'Five', 'Eve', 'pdf', '2021-01-01T00:00:00.000Z', '2021-01-02T00:00:00.000Z', NULL), "
            "(6, 'u6', 'Six', 'Sam', 'chordPro', '2021-03-01T00:00:00.000Z', '2021-03-02T00:00:00.000Z', "
            "'2021-04-01T00:00:00.000Z')");
        raw.exec("INSERT INTO tags (id, uuid, name, color_index) VALUES (1, 't1', 'Folk', 0)");
        raw.exec("INSERT INTO score_tags (score_id, tag_id) VALUES (6, 1)");
        raw.exec(
            "INSERT INTO score_media_links (id, score_id, kind, url, label, position, created_at) VALUES "
            "(11, 5, 'youtube', 'https://youtu.be/x', 'Live', 2, '2021-01-05T00:00:00.000Z')");
    }
    ASSERT_EQ(openAndMigrate(file), "");
    RawFile raw(file.file());
    auto songs = raw.query("SELECT id, uuid, title, artist, updated_at, deleted_at FROM songs ORDER BY id");
    ASSERT_EQ(songs.size(), 2u);
    EXPECT_EQ(integer(songs[0][0]), 5);
    EXPECT_EQ(text(songs[0][1]), legacySongUuid("u5"));
    EXPECT_EQ(text(songs[0][2]), "Five");
    EXPECT_EQ(text(songs[0][4]), "2021-01-02T00:00:00.000Z");
    // The deletion time must reach the new song, or a deleted score would come back as a visible
    // song.
    EXPECT_EQ(text(songs[1][5]), "2021-04-01T00:00:00.000Z");
    // Both scores point at the song that took over their id.
    EXPECT_EQ(raw.queryInt("SELECT COUNT(*) FROM scores WHERE song_id = id"), 2);
    EXPECT_EQ(raw.queryInt("SELECT song_id FROM song_tags WHERE tag_id = 1"), 6);
    // The link keeps its own id, label and position; its score 5 is now song 5.
    auto link = raw.query("SELECT id, song_id, kind, url, label, position FROM song_media_links");
    ASSERT_EQ(link.size(), 1u);
    EXPECT_EQ(integer(link[0][0]), 11);
    EXPECT_EQ(integer(link[0][1]), 5);
    EXPECT_EQ(text(link[0][4]), "Live");
    EXPECT_EQ(integer(link[0][5]), 2);
}

// Runs data steps on an open library of the current layout.
template <typename F>
void withMigrator(AppDatabase& db, F&& fn) {
    // get() blocks until the work has ended, so fn and the test's locals may be captured by
    // reference.
    db.run([&](DatabaseSession& s) {
          SchemaMigrator migrator(db, s, [] { return kNow; });
          fn(migrator, s);
      }).get();
}

// Adds one chord text as a version of a song. Ids must be new, while a song id may repeat, since
// several versions can belong to one song.
std::int64_t insertVersion(DatabaseSession& s, std::int64_t id, std::optional<std::string> key, std::string body,
                           std::int64_t songId = 1) {
    // OR IGNORE keeps the existing song when a later version names the same songId; a plain INSERT
    // would fail on the duplicate id.
    s.execute(
        "INSERT OR IGNORE INTO songs (id, uuid, title, created_at, updated_at) VALUES (?, ?, 'Song', "
        "'2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
        {songId, "song-" + std::to_string(songId)});
    // A missing key is stored as SQL NULL, which the steps must tell apart from a stored key.
    s.execute(
        "INSERT INTO scores (id, uuid, song_id, musical_key, content_type, text_raw_chord_pro, created_at, "
        "updated_at) VALUES (?, ?, ?, ?, 'chordPro', ?, '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
        {id, "score-" + std::to_string(id), songId, key ? SqlValue(*key) : SqlValue(SqlNull{}), std::move(body)});
    return id;
}

// Gives nullopt for a NULL key. The score must exist, because front() needs a row.
std::optional<std::string> storedKey(DatabaseSession& s, std::int64_t id) {
    const SqlValue value = s.select("SELECT musical_key FROM scores WHERE id = ?", {id}).front().at("musical_key");
    if (isNull(value)) return std::nullopt;
    return std::get<std::string>(value);
}

// A stored "A" is kept, replaced or cleared depending on the text, while another stored key is
// left alone.
TEST(MigrationsTest, ClearDefaultKeysKeepsOnlyKeysTheTextSupports) {
    const std::string eMinor = "[Em]La [C]la [G]la [D]la [Em]la [Am]la [B7]la [Em]la";
    const std::string fSharpMinor = "[F#m]a [D]b [A]c [E]d [F#m]e [Bm]f [C#7]g [F#m]h";
    // The cases below rest on what the detector finds in these two texts, so a change in the
    // detector fails here first and is not mistaken for a migration error.
    ASSERT_EQ(KeyDetector::detectKeyFromText(eMinor), "Em");
    ASSERT_EQ(KeyDetector::detectKeyFromText(fSharpMinor), "F#m");
    struct Case {
        const char* name;
        std::string key;
        std::string body;
        std::optional<std::string> expected;
    };
    // A key directive decides when there is one: G replaces the stored A. Otherwise the detected
    // key counts: E minor clears the A, while F sharp minor, which has the same key signature as A
    // major, keeps it. Without chords nothing contradicts the A.
    const Case cases[] = {
        {"key directive G", "A", "{key: G}\n[G]Hello [D]world", "G"},
        {"key directive A", "A", "{key: A}\n[G]Hello [D]world", "A"},
        {"detects E minor", "A", eMinor, std::nullopt},
        {"detects F sharp minor", "A", fSharpMinor, "A"},
        {"no chords", "A", "Only words here", "A"},
        {"stored key not A", "G", eMinor, "G"},
    };
    LibraryFile file;
    auto db = file.openMain(fixedClock());
    withMigrator(*db, [&](SchemaMigrator& migrator, DatabaseSession& s) {
        std::int64_t id = 1;
        // Rows get ids 1 to 6 in the order of the cases; the checking loop restarts at 1 and
        // relies on the same order.
        for (const auto& c : cases) insertVersion(s, id++, c.key, c.body);
        migrator.clearDefaultKeys();
        id = 1;
        for (const auto& c : cases) EXPECT_EQ(storedKey(s, id++), c.expected) << c.name;
    });
}

TEST(MigrationsTest, DirectivesMoveToFieldsWithoutOverwritingStoredValues) {
    LibraryFile file;
    auto db = file.openMain(fixedClock());
    withMigrator(*db, [&](SchemaMigrator& migrator, DatabaseSession& s) {
        // Score 1 has a stored value competing with two of its directives: 3:20 would be 200
        // seconds against the stored 95, and capo 2 stands against the stored 4. Its time
        // signature is still empty.
        insertVersion(s, 1, "G", "{duration: 3:20}\n{time: 6/8}\n{capo: 2}\n[G]One");
        s.execute("UPDATE scores SET duration_sec = 95 WHERE id = 1");
        s.execute("INSERT INTO score_settings (score_id, capo, updated_at) VALUES (1, 4, '2024-01-01T00:00:00.000Z')");
        // Score 2 has no settings row, so the step has to create one for its capo.
        insertVersion(s, 2, "G", "{capo: 3}\n[G]Two");
        insertVersion(s, 3, "G", "{title: Three}\n[G]Three");
        migrator.moveDirectivesToFields();

        // The duration directive leaves the text although the stored 95 wins, and 6/8 fills the
        // empty field.
        auto one = s.select("SELECT text_raw_chord_pro, duration_sec, time_signature FROM scores WHERE id = 1").front();
        EXPECT_EQ(one.readText("text_raw_chord_pro").find("duration"), std::string::npos);
        EXPECT_EQ(one.readInt("duration_sec"), 95);
        EXPECT_EQ(one.readText("time_signature"), "6/8");
        EXPECT_EQ(s.select("SELECT capo FROM score_settings WHERE score_id = 1").front().readInt("capo"), 4);
        auto two = s.select("SELECT capo, updated_at FROM score_settings WHERE score_id = 2");
        ASSERT_EQ(two.size(), 1u);
        EXPECT_EQ(two.front().readInt("capo"), 3);
        // The new row is stamped with the injected clock, kNow.
        EXPECT_EQ(two.front().readText("updated_at"), "2023-11-14T22:13:20.000Z");
        // A title directive is not one of those moved, so this text must stay exactly as it was.
        EXPECT_EQ(s.select("SELECT text_raw_chord_pro FROM scores WHERE id = 3").front().readText("text_raw_chord_pro"),
                  "{title: Three}\n[G]Three");
    });
}

// Checks both which texts count as tab and how the updates are batched.
TEST(MigrationsTest, HasTabBackfillFlagsTabBlocksFiveHundredIdsAStatement) {
    LibraryFile file;
    auto db = file.openMain(fixedClock());
    withMigrator(*db, [&](SchemaMigrator& migrator, DatabaseSession& s) {
        // One transaction around the 1,202 inserts spares SQLite a commit for each row.
        s.transaction([&] {
            for (std::int64_t id = 1; id <= 1200; ++id) insertVersion(s, id, "C", "[C]x\n{sot}\ne|-0-|\n{eot}");
            // Neither the "sot" in "isotope" nor a brace that is not closed makes a tab block.
            insertVersion(s, 1201, "C", "[C]An isotope of { sot");
            // The long directive counts in mixed case and with a label.
            insertVersion(s, 1202, "C", "{Start_Of_Tab: Riff}\ne|-0-|");
        });
        migrator.backfillHasTab();
        // The 1,201 matching ids are the first 1,200 and id 1202; in groups of 500 they take 500 +
        // 500 + 201, hence three statements.
        EXPECT_EQ(migrator.hasTabStatements(), 3);
        EXPECT_EQ(s.select("SELECT COUNT(*) AS n FROM scores WHERE has_tab = 1").front().readInt("n"), 1201);
        // Id 1201 is the one row that must stay unflagged; that the count above is also 1201 is a
        // coincidence.
        EXPECT_EQ(s.select("SELECT has_tab FROM scores WHERE id = 1201").front().readInt("has_tab"), 0);
    });
}

// A link line with a capo note is removed from the text, its capo becomes a setting and the chords
// move up by that many semitones.
TEST(MigrationsTest, ListenCapoLinesMoveIntoTheCapoSetting) {
    LibraryFile file;
    auto db = file.openMain(fixedClock());
    withMigrator(*db, [&](SchemaMigrator& migrator, DatabaseSession& s) {
        const std::string listening = "{key: G}\n[G]Hello [D]you\nhttps://youtu.be/abc (Capo 2nd fret).";
        insertVersion(s, 1, "G", listening, 1);
        insertVersion(s, 2, "G", listening, 2);  // its song has no media link
        insertVersion(s, 3, "G", listening, 1);
        // Version 3 has the same text and song as version 1 but already has a capo, which must
        // stop the step.
        s.execute("INSERT INTO score_settings (score_id, capo, font_size, updated_at) VALUES "
                  "(3, 2, 1.5, '2024-01-01T00:00:00.000Z')");
        // Version 4 has a settings row without a capo and no key, so the step must fill the one
        // and leave the other NULL.
        insertVersion(s, 4, std::nullopt, "[C]Hi\nhttps://youtu.be/abc capo 1", 1);
        s.execute("INSERT INTO score_settings (score_id, font_size, updated_at) VALUES "
                  "(4, 1.25, '2020-01-01T00:00:00.000Z')");
        // Comes after the versions because insertVersion creates song 1, which this link refers
        // to.
        s.execute(
            "INSERT INTO song_media_links (song_id, kind, url, created_at) VALUES "
            "(1, 'youtube', 'https://youtu.be/abc', '2024-01-01T00:00:00.000Z')");
        migrator.moveListenCapoLines();

        auto one = s.select("SELECT text_raw_chord_pro, musical_key, search_text FROM scores WHERE id = 1").front();
        // Capo 2 raises each chord by two semitones, G to A and D to E; the key directive follows,
        // and the link line is gone.
        EXPECT_EQ(one.readText("text_raw_chord_pro"), "{key: A}\n[A]Hello [E]you");
        EXPECT_EQ(one.readText("musical_key"), "A");
        // The search text is rebuilt from the new text, without chords, directives or the removed
        // link.
        EXPECT_EQ(one.readText("search_text"), "hello you");
        EXPECT_EQ(s.select("SELECT capo FROM score_settings WHERE score_id = 1").front().readInt("capo"), 2);
        // Version 2 lacks a media link on its song and version 3 already has a capo, so both texts
        // must be identical to the input.
        for (std::int64_t untouched : {2, 3}) {
            EXPECT_EQ(s.select("SELECT text_raw_chord_pro FROM scores WHERE id = ?", {untouched})
                          .front()
                          .readText("text_raw_chord_pro"),
                      listening)
                << untouched;
        }
        EXPECT_TRUE(s.select("SELECT 1 FROM score_settings WHERE score_id = 2").empty());
        // Filling the capo in an existing row must not reset the font size or the row's timestamp.
        auto four = s.select("SELECT capo, font_size, updated_at FROM score_settings WHERE score_id = 4").front();
        EXPECT_EQ(four.readInt("capo"), 1);
        EXPECT_EQ(std::get<double>(four.at("font_size")), 1.25);
        EXPECT_EQ(four.readText("updated_at"), "2020-01-01T00:00:00.000Z");
        EXPECT_TRUE(isNull(s.select("SELECT musical_key FROM scores WHERE id = 4").front().at("musical_key")));
    });
}

// Runs both key steps through a real upgrade. Starting at version 24 makes step 25 the first to
// run.
TEST(MigrationsTest, ClearDefaultKeysAndListenCapoRunAtStepTwentyFive) {
    LibraryFile file;
    {
        RawFile raw(file.file());
        test::createLegacySchema(raw, 24);
        raw.exec("INSERT INTO songs (id, uuid, title, created_at, updated_at) VALUES "
                 "(1, 's1', 'One', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')");
        raw.exec("INSERT INTO song_media_links (song_id, kind, url, created_at) VALUES "
                 "(1, 'youtube', 'https://youtu.be/abc', '2024-01-01T00:00:00.000Z')");
        // A stored "A" that the key directive contradicts becomes G, and the
        // listening line's capo then raises it to A.
        raw.exec("INSERT INTO scores (id, uuid, song_id, musical_key, content_type, text_raw_chord_pro, created_at, "
                 "updated_at) VALUES (1, 'v1', 1, 'A', 'chordPro', ?, '2024-01-01T00:00:00.000Z', "
                 "'2024-01-01T00:00:00.000Z')",
                 {std::string("{key: G}\n[G]Hello\nhttps://youtu.be/abccapo 2")});
    }
    ASSERT_EQ(openAndMigrate(file), "");
    RawFile raw(file.file());
    auto row = raw.query("SELECT musical_key, text_raw_chord_pro FROM scores WHERE id = 1").front();
    // The order of the two steps shows here: G raised by two semitones is A, whereas raising the
    // stored A directly would have given B.
    EXPECT_EQ(text(row[0]), "A");
    EXPECT_EQ(text(row[1]), "{key: A}\n[A]Hello");
    EXPECT_EQ(raw.queryInt("SELECT capo FROM score_settings WHERE score_id = 1"), 2);
}

// A failing step must be undone as a whole, and a later opening must be able to carry on from the
// version that was kept.
TEST(MigrationsTest, AFailedStepLeavesTheFileAtTheLastCompletedVersion) {
    LibraryFile file;
    {
        RawFile raw(file.file());
        test::createLegacySchema(raw, 9);
        raw.exec(
            "INSERT INTO scores (id, uuid, title, content_type, text_raw_chord_pro, created_at, updated_at) VALUES "
            "(1, 'a', 'One', 'chordPro', '[C]first', '2020-01-01T00:00:00.000Z', '2020-01-01T00:00:00.000Z'), "
            "(2, 'b', 'Two', 'chordPro', '[C]second', '2020-01-01T00:00:00.000Z', '2020-01-01T00:00:00.000Z')");
        // Makes step 10 fail on its second row, after its column was added
        // and the first row written.
        raw.exec("CREATE TRIGGER fail_second AFTER UPDATE ON scores WHEN NEW.id = 2 "
                 "BEGIN SELECT RAISE(ABORT, 'second row refused'); END");
    }
    // The trigger's own message must reach the caller, so the failure can be told from another
    // one.
    std::string error = openAndMigrate(file);
    EXPECT_NE(error.find("second row refused"), std::string::npos) << error;
    {
        RawFile raw(file.file());
        // The version number, the columns and the rows must agree: the file still says 9, and the
        // column added before the failure has been rolled back.
        EXPECT_EQ(raw.queryInt("PRAGMA user_version"), 9);
        EXPECT_EQ(raw.queryInt("SELECT COUNT(*) FROM pragma_table_info('scores') WHERE name = 'search_text'"), 0);
        EXPECT_EQ(raw.queryInt("SELECT COUNT(*) FROM scores"), 2);
        EXPECT_EQ(raw.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE name = 'score_media_links'"), 1);
        EXPECT_EQ(raw.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE name = 'chord_voicing_preferences'"), 1);
        // Removes the cause of the failure, since the next opening runs the same step again.
        raw.exec("DROP TRIGGER fail_second");
    }
    ASSERT_EQ(openAndMigrate(file), "");
    RawFile raw(file.file());
    EXPECT_EQ(raw.queryInt("PRAGMA user_version"), 31);
    // The row that was refused the first time now has its search text, so step 10 was repeated in
    // full.
    EXPECT_EQ(text(raw.query("SELECT search_text FROM scores WHERE id = 2")[0][0]), "second");
    EXPECT_EQ(raw.queryInt("SELECT COUNT(*) FROM songs"), 2);
}

// A reference broken before the upgrade must not stop it; the next test shows the opposite case,
// where a step itself would break references.
TEST(MigrationsTest, DanglingLegacyRowsDoNotBlockTheUpgrade) {
    LibraryFile file;
    {
        RawFile raw(file.file());
        test::createLegacySchema(raw, 12);
        raw.exec("INSERT INTO tags (id, uuid, name, color_index) VALUES (1, 't1', 'Folk', 0)");
        // A tag link to a score that is gone, left by a build that ran with
        // foreign keys off: carried over as it is.
        raw.exec("INSERT INTO score_tags (score_id, tag_id) VALUES (42, 1)");
    }
    ASSERT_EQ(openAndMigrate(file), "");
    RawFile raw(file.file());
    EXPECT_EQ(raw.queryInt("PRAGMA user_version"), 31);
    // The link is neither dropped nor repaired: it still names 42, now as a song id.
    EXPECT_EQ(raw.queryInt("SELECT COUNT(*) FROM song_tags WHERE song_id = 42"), 1);
}

TEST(MigrationsTest, AStepThatWouldBreakReferencesFailsAndKeepsTheFile) {
    LibraryFile file;
    {
        RawFile raw(file.file());
        test::createLegacySchema(raw, 16);
        raw.exec("INSERT INTO setlists (id, uuid, name, created_at, updated_at) VALUES "
                 "(1, 's1', 'Gig', '2021-01-01T00:00:00.000Z', '2021-01-01T00:00:00.000Z')");
        // Without the default collection the setlists rebuild would point
        // every setlist at a collection that does not exist.
        raw.exec("DELETE FROM collections");
    }
    std::string error = openAndMigrate(file);
    // The error names the step, which ties the failure to the setlists rebuild and not to a later
    // one.
    EXPECT_NE(error.find("step 17"), std::string::npos) << error;
    RawFile raw(file.file());
    // The file stays at version 16 without the new column, and the setlist is still there.
    EXPECT_EQ(raw.queryInt("PRAGMA user_version"), 16);
    EXPECT_EQ(raw.queryInt("SELECT COUNT(*) FROM pragma_table_info('setlists') WHERE name = 'collection_id'"), 0);
    EXPECT_EQ(raw.queryInt("SELECT COUNT(*) FROM setlists"), 1);
}
}  // namespace
}  // namespace bramet
