// The ChordPro zip of a setlist, read back with libzip: which entries it
// holds under which names, each song in its entry's settings, and where the
// zip lands.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "backup_library_fixture.hpp"
#include "features/backup/data/services/zip_chordpro_export_service.hpp"
#include "features/backup/domain/models/backup_error.hpp"
#include "features/collections/domain/collection.hpp"
#include "features/songs/data/sqlite_score_settings_repository.hpp"

namespace bramet::test {
namespace {

namespace fs = std::filesystem;

// Of these names the expected entries show just one, "Chords": it stands for a text version that
// has no label of its own, as in "Multi (Chords).cho".
const VersionNames kNames{"Bass", "Ukulele", "PDF", "Tabs", "Chords"};

// The exporter is a member that takes the database from the base class, which is built first. Its
// clock lambda holds this and reads `now` at each call, so a test object must stay where it was
// built. The temp folder lies inside the test's own directory, which lets a test block it with a
// plain file.
struct ChordProExportLibrary : BackupLibrary {
    ZipChordProExportService exporter{*db, {.temporaryFolder = dir.path() / "tmp", .clock = [this] { return now; }}};

    // Appends the version and then writes the changed copy of the item in one run() call, so the
    // entry's own settings are stored before the export reads them. `now` is copied into `at`
    // first, so the lambda carries a value and does not reach through this.
    SetlistItem appendWith(const std::string& setlist, const std::string& version, SetlistItem::Changes changes) {
        auto at = now;
        return run([=](DatabaseSession& s) {
            auto item = SqliteSetlistRepository::appendScoreIn(s, setlist, version, at).copyWith(changes);
            SqliteSetlistRepository::updateItemIn(s, item, at);
            return item;
        });
    }
    // Saves settings that belong to the version itself and hold for every entry that sets nothing
    // of its own. A nullopt leaves that setting unset, which differs from a stored 0.
    void storeSettings(const std::string& version, std::optional<int> transpose, std::optional<int> capo) {
        auto at = now;
        run([=](DatabaseSession& s) {
            ScoreSettings settings;
            settings.scoreId = version;
            settings.transposeOffset = transpose;
            settings.capo = capo;
            SqliteScoreSettingsRepository::saveIn(s, settings, at);
        });
    }
    // The subfolder "chordpro_export" is the exporter's own choice: the test hands over "tmp"
    // alone.
    fs::path exportFolder() { return dir.path() / "tmp" / "chordpro_export"; }
};

// Entry name -> bytes, in archive order.
std::vector<std::pair<std::string, std::string>> zipEntries(const std::string& path) {
    auto archive = BackupArchive::open(path);
    // Pairs in a vector and not a map, so that the order of the archive and a name written twice
    // would both show in a comparison.
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i < archive->names().size(); ++i) out.emplace_back(archive->names()[i], archive->read(i, 1 << 20));
    return out;
}

TEST(ZipChordProExportServiceTest, ASetlistZipHoldsItsSongsInOrderInEachEntrysSettings) {
    ChordProExportLibrary lib;
    // The file has no ending, so the ".pdf" of the entry "Sheet.pdf" cannot come from its path;
    // the base name is the title.
    const auto pdf = lib.writeFile("data/pdfs/sheet", "%PDF-1.4 sheet");  // no extension
    Score one = lib.save(Score::create(TextContent{"[C]La [G]la"}, "Song One", {.musicalKey = std::string("C")}));
    // Both entries of this song below start from these values: two semitones up, capo 5.
    lib.storeSettings(one.uuid(), 2, 5);
    Score sheet = lib.save(Score::create(PdfContent{pdf.string(), std::nullopt}, "Sheet"));
    // This path is never written. The export goes on without the song: it gets no entry and is not
    // in pdfCount.
    Score lost = lib.save(Score::create(PdfContent{(lib.dir.path() / "data/pdfs/gone.pdf").string(), std::nullopt}, "Lost"));
    Score intro = lib.addText("Intro");
    // Differs from "Intro" in case alone and still becomes "intro (2).cho", so entry names must be
    // unique even where upper and lower case are one.
    Score lowerIntro = lib.addText("intro");
    Score multi = lib.addText("Multi");
    // With a second version in the setlist, both entries of the song carry a label in parentheses;
    // "Song One", with one version, carries none.
    Score live = lib.save(Score::versionOf(multi, TextContent{"[Am]Live"}, {.versionLabel = std::string("Live")}));

    // The slash would split the file name into folders, so it becomes "_" in "Friday _ Late.zip".
    auto set = lib.addSetlist("Friday / Late");
    // Sets capo and tempo but no transposition, so the stored 2 applies: the key C becomes D, and
    // [C] and [G] become [D] and [A]. Capo 2 replaces the stored 5.
    lib.appendWith(set.uuid, one.uuid(), {.capo = std::optional<int>(2), .bpm = std::optional<int>(99)});
    // A pause yields no entry and is in neither count.
    lib.appendPause(set.uuid, 300);
    // Transposition 0 is a set value, not a missing one, so the chords stay in C. The 200 seconds
    // are written as 3:20 (3 × 60 + 20), and no tempo line appears because this entry sets none.
    lib.appendWith(set.uuid, one.uuid(), {.transposition = std::optional<int>(0), .durationSec = std::optional<int>(200)});
    lib.append(set.uuid, sheet.uuid());
    lib.append(set.uuid, lost.uuid());
    lib.append(set.uuid, intro.uuid());
    lib.append(set.uuid, lowerIntro.uuid());
    lib.append(set.uuid, multi.uuid());
    lib.append(set.uuid, live.uuid());

    auto result = lib.exporter.exportSetlist(set.uuid, kNames);
    EXPECT_EQ(fs::path(result.path), lib.exportFolder() / "Friday _ Late.zip");
    // Six texts: "Song One" twice, "Intro", "intro" and the two versions of "Multi". Entries are
    // counted, not songs.
    EXPECT_EQ(result.textCount, 6);
    EXPECT_EQ(result.pdfCount, 1);

    auto entries = zipEntries(result.path);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.first);
    EXPECT_EQ(names, (std::vector<std::string>{"Song One.cho", "Song One (2).cho", "Sheet.pdf", "Intro.cho",
                                               "intro (2).cho", "Multi (Chords).cho", "Multi (Live).cho"}));
    // The entry's capo, the stored transposition; the entry's tempo.
    EXPECT_EQ(entries[0].second, "{title: Song One}\n{key: D}\n{tempo: 99}\n{capo: 2}\n\n[D]La [A]la\n");
    // The entry's transposition 0 wins over the stored 2; the stored capo; the entry's duration.
    EXPECT_EQ(entries[1].second, "{title: Song One}\n{key: C}\n{duration: 3:20}\n{capo: 5}\n\n[C]La [G]la\n");
    // A PDF goes into the zip byte for byte; settings touch text entries only.
    EXPECT_EQ(entries[2].second, "%PDF-1.4 sheet");
}

TEST(ZipChordProExportServiceTest, FileNamesAndTheExportFolder) {
    ChordProExportLibrary lib;
    Score song = lib.addText("Song");
    // Nothing of this name is left once dots and blanks are dropped, so the zip falls back to
    // "setlist.zip".
    auto dots = lib.addSetlist(". . ..");
    lib.append(dots.uuid, song.uuid());
    auto second = lib.addSetlist("Second");
    lib.append(second.uuid, song.uuid());
    // A setlist of one pause: it exists, but holds nothing that could be written.
    auto breaks = lib.addSetlist("Breaks");
    lib.appendPause(breaks.uuid, 60);

    auto first = lib.exporter.exportSetlist(dots.uuid, kNames);
    EXPECT_EQ(fs::path(first.path).filename(), "setlist.zip");
    auto next = lib.exporter.exportSetlist(second.uuid, kNames);
    EXPECT_FALSE(fs::exists(first.path)) << "only the latest zip stays";
    EXPECT_TRUE(fs::exists(next.path));
    // The mask keeps the nine read, write and execute bits and drops set-id and sticky bits. What
    // remains must be 0700: the folder is open to its owner alone.
    EXPECT_EQ(fs::status(lib.exportFolder()).permissions() & fs::perms::all, fs::perms::owner_all);

    // Nothing to write: the empty result, and the last zip is left alone.
    EXPECT_EQ(lib.exporter.exportSetlist(breaks.uuid, kNames), ChordProExportResult{});
    // An export without songs has to end before older zips are cleared, or the user would lose the
    // last one and get nothing for it.
    EXPECT_TRUE(fs::exists(next.path));
}

TEST(ZipChordProExportServiceTest, FailuresAreTypedBackupErrors) {
    ChordProExportLibrary lib;
    // The handler takes BackupError alone: an exception of another type would pass it and fail the
    // test, and a call that returns runs into FAIL().
    try {
        lib.exporter.exportSetlist("no-such-setlist", kNames);
        FAIL() << "a missing setlist must fail";
    } catch (const BackupError& e) {
        EXPECT_EQ(e.type(), BackupErrorType::fileNotFound);
        EXPECT_EQ(e.message(), "Setlist not found");
    }

    Score song = lib.addText("Song");
    auto set = lib.addSetlist("Gig");
    lib.append(set.uuid, song.uuid());
    // A regular file named "tmp" makes it impossible to create the export folder below it. Unlike
    // removed permissions, this also stops a process that runs as root.
    lib.writeFile("tmp", "a file where the temp folder should be");
    try {
        lib.exporter.exportSetlist(set.uuid, kNames);
        FAIL() << "an unwritable folder must fail";
    } catch (const BackupError& e) {
        EXPECT_EQ(e.type(), BackupErrorType::writeError);
        // rfind with position 0 looks at the start only, so this is a prefix test. The text after
        // the prefix is left open, as it may differ between systems.
        EXPECT_EQ(e.message().rfind("ChordPro export failed: ", 0), 0u) << e.message();
    }
}

// The library zip: folders by artist, and by collection when asked.
struct LibraryExport : ChordProExportLibrary {
    // Builds five texts of four songs. Song One has two versions, "Intro" and "intro" clash once
    // case is ignored, and Hymn has no artist and is the one song in collection c2.
    LibraryExport() {
        run([](DatabaseSession& s) {
            s.execute("INSERT INTO collections (uuid, name, numbered, position, created_at, updated_at) VALUES "
                      "('c2', 'Worship', 0, 1, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')");
        });
        Score one = save(Score::create(TextContent{"[C]One"}, "Song One", {.artist = std::string("Ann")}));
        save(Score::versionOf(one, TextContent{"[Am]Live"}, {.versionLabel = std::string("Live")}));
        // The blanks around the artist must not make a second folder: this song is expected under
        // "Ann/" like the others.
        save(Score::create(TextContent{"[C]a"}, "Intro", {.artist = std::string(" Ann ")}));
        save(Score::create(TextContent{"[C]b"}, "intro", {.artist = std::string("Ann")}));
        save(Score::create(TextContent{"[C]c"}, "Hymn"));
        // Runs after Hymn is saved, as an UPDATE before that would match no row. The subselect
        // turns the uuid into the row id that songs refer to.
        run([](DatabaseSession& s) {
            s.execute("UPDATE songs SET collection_id = (SELECT id FROM collections WHERE uuid = 'c2') "
                      "WHERE title = 'Hymn'");
        });
    }
    // Sorted, so that the tests do not depend on the order in the zip. The order is by bytes, with
    // capitals first: "Ann/Song One (Live).cho" comes before "Ann/intro (2).cho".
    std::vector<std::string> names(const ChordProExportResult& result) {
        std::vector<std::string> out;
        for (auto& [name, bytes] : zipEntries(result.path)) out.push_back(name);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST(ZipChordProExportServiceTest, TheLibraryZipHasAFolderPerArtistAndUniqueNames) {
    LibraryExport lib;
    // The first nullopt means no folder level for collections, the second no limit to one
    // collection. The text after them names the folder for songs without an artist.
    auto result = lib.exporter.exportLibrary(std::nullopt, std::nullopt, "Unknown artist", kNames);
    // The stamp is the fixture's clock, 7 March 2026 at 09:05:03, so the name is the same in every
    // run.
    EXPECT_EQ(fs::path(result.path).filename(), "Bramet_ChordPro_2026-03-07_090503.zip");
    EXPECT_EQ(fs::path(result.path).parent_path(), lib.exportFolder());
    EXPECT_EQ(result.textCount, 5);
    EXPECT_EQ(result.pdfCount, 0);
    auto names = lib.names(result);
    // Names need to be unique within a folder. "intro", saved after "Intro", is the one that gets
    // the number.
    const std::vector<std::string> expected{"Ann/Intro.cho", "Ann/Song One (Chords).cho", "Ann/Song One (Live).cho",
                                            "Ann/intro (2).cho", "Unknown artist/Hymn.cho"};
    EXPECT_EQ(names, expected);
}

TEST(ZipChordProExportServiceTest, CollectionsAsFoldersOrOneCollectionOnly) {
    LibraryExport lib;
    // Maps a collection's uuid to its folder name. Songs that were put in no collection are found
    // under the default one, here "My scores".
    std::map<std::string, std::string> folders{{std::string(defaultCollectionUuid), "My scores"}, {"c2", "Worship"}};
    auto all = lib.exporter.exportLibrary(folders, std::nullopt, "Unknown artist", kNames);
    auto names = lib.names(all);
    // The first and last names after sorting are enough to show one song from each collection,
    // with the artist folder below the collection folder.
    EXPECT_EQ(names.front(), "My scores/Ann/Intro.cho");
    EXPECT_EQ(names.back(), "Worship/Unknown artist/Hymn.cho");

    // Limited to c2 but without a folder map, so Hymn lies directly under its artist folder with
    // no "Worship/" before it.
    auto one = lib.exporter.exportLibrary(std::nullopt, std::string("c2"), "Sin artista", kNames);
    EXPECT_EQ(lib.names(one), (std::vector<std::string>{"Sin artista/Hymn.cho"}));
    // Only the latest zip stays (both have one name here: the clock stands still).
    EXPECT_EQ(std::distance(fs::directory_iterator(lib.exportFolder()), fs::directory_iterator()), 1);

    // An unknown collection matches no songs and gives the empty result, whereas an unknown
    // setlist throws.
    auto none = lib.exporter.exportLibrary(std::nullopt, std::string("no-such"), "Unknown artist", kNames);
    EXPECT_EQ(none, ChordProExportResult{});
}

}  // namespace
}  // namespace bramet::test
