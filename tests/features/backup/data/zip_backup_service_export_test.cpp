// Backups and setlist transfer files written from a real library: entries
// and their order, what each option leaves out, the file names, and that a
// failed export leaves no archive.

#include <gtest/gtest.h>
#include <zip.h>

#include "backup_library_fixture.hpp"
#include "features/backup/domain/models/backup_error.hpp"
#include "features/backup/domain/models/backup_info.hpp"

namespace bramet::test {
namespace {

namespace fs = std::filesystem;

TEST(ZipBackupServiceExportTest, AFullBackupHoldsTheLibraryAndItsFilesInOrder) {
    BackupLibrary lib;
    auto pdf = lib.writeFile("data/pdfs/sheet", "%PDF-1.4 sheet");  // no extension
    auto cover = lib.writeFile("data/cover_art/c.png", "PNG");
    auto audio = lib.writeFile("data/audio/take.ogg", "OGG");
    auto setCover = lib.writeFile("data/covers/setlist_x.jpg", "JPG");
    // The second recording names a file that does not exist. The export must still succeed, and
    // the expected list has no "_1" audio entry.
    Score first = Score::create(PdfContent{pdf.string(), std::nullopt}, "Leaves",
                                {.mediaLinks = {{ScoreMediaKind::localAudio, audio.string(), std::nullopt, 0},
                                                {ScoreMediaKind::localAudio, "/nowhere.m4a", std::nullopt, 1}}});
    first = first.copyWith({.coverArtPath = std::optional<std::string>(cover.string())});
    lib.save(first);
    // This is another version of the same song, so it counts as a score but not as a further song.
    // The expected list gives it a cover entry of its own, while the song's audio is written once.
    Score second = lib.save(Score::versionOf(first, TextContent{"[G]Second"}, {.versionLabel = std::string("Live")}));
    Score other = lib.addText("Other");
    auto set = lib.addSetlist("Gig", {.tags = {"Gigs"}});
    lib.append(set.uuid, other.uuid());
    lib.run([&](DatabaseSession& s) {
        s.execute("UPDATE setlists SET cover_path = ? WHERE uuid = ?", {setCover.string(), set.uuid});
    });

    auto result = lib.service.exportBackup({.includeAudio = true});
    // The name comes from the fixture's fixed clock: 7 March 2026, 09:05:03 becomes
    // 2026-03-07_090503.
    EXPECT_EQ(fs::path(result.path), lib.dir.path() / "data/backups/Bramet_backup_2026-03-07_090503.bramet");
    auto names = entryNames(result.path);
    // The three documents come first, then the files by kind. Entries are named by uuid and not by
    // source file; the sheet without an extension gets ".pdf", while the others keep theirs, as
    // c.png does.
    std::vector<std::string> expected{"manifest.json", "library.json", "app_settings.json",
                                      "pdfs/" + first.uuid() + ".pdf", "covers/" + first.uuid() + ".png",
                                      "covers/" + second.uuid() + ".png",
                                      // one audio entry per song, under its first version
                                      "audio/" + first.uuid() + "_0.ogg", "setlist_covers/" + set.uuid + ".jpg"};
    // Other (no files) may sit anywhere in the version order; only the file entries count.
    EXPECT_EQ(names, expected);

    auto content = lib.service.readBackupZip(result.path);
    EXPECT_EQ(content.manifest.kind, "full");
    EXPECT_EQ(content.manifest.appVersion, "9.9.9");
    EXPECT_EQ(content.manifest.totalScores, 3);
    EXPECT_EQ(content.manifest.totalSetlists, 1);
    EXPECT_TRUE(content.manifest.hasAppSettings);
    // The three versions belong to two songs: "Leaves" with its "Live" version, and "Other".
    EXPECT_EQ(content.library.songs.size(), 2u);
    EXPECT_EQ(content.library.setlistItems.size(), 1u);
    EXPECT_EQ(content.library.folders.size(), 1u);
    EXPECT_TRUE(content.library.knowsCollections()) << "the default collection travels";
    auto pdfIndex = content.zip->indexOf("pdfs/" + first.uuid() + ".pdf");
    ASSERT_TRUE(pdfIndex);
    EXPECT_EQ(content.zip->read(*pdfIndex, 100), "%PDF-1.4 sheet");
    // The folder itself must remain, since is_empty throws when the path does not exist.
    EXPECT_TRUE(fs::is_empty(lib.dir.path() / "tmp/backup_snapshot")) << "the library copy and its document go";
}

// How an entry stands in the archive's directory: its system, mode bits
// and compression.
std::string entryForm(const std::string& archive, const char* name) {
    int code = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    if (!zip) return "unreadable";
    std::string out = "absent";
    // A missing name gives a negative index. It is tested first in the condition below, so it is
    // never cast to an unsigned one, and the result stays "absent".
    const zip_int64_t index = zip_name_locate(zip, name, 0);
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_stat_t stat;
    if (index >= 0 && zip_file_get_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, &system, &attributes) == 0 &&
        zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0) {
        // The Unix mode sits in the upper 16 bits of the attributes. A deflated entry of mode
        // 0100666 made on Unix reads "3 33206 8", all in decimal.
        out = std::to_string(system) + " " + std::to_string(attributes >> 16) + " " + std::to_string(stat.comp_method);
    }
    // zip_discard closes the archive without writing anything back and frees the handle.
    zip_discard(zip);
    return out;
}

TEST(ZipBackupServiceExportTest, TheLibraryDocumentIsStoredAsTheOtherDocuments) {
    BackupLibrary lib;
    lib.addText("Song");
    const auto path = lib.service.exportBackup({}).path;
    const std::string manifest = entryForm(path, "manifest.json");
    // The manifest is held against fixed values first. The other two documents are then compared
    // with it, so all three must have the same form.
    EXPECT_EQ(manifest, std::to_string(ZIP_OPSYS_UNIX) + " " + std::to_string(0100666) + " " + std::to_string(ZIP_CM_DEFLATE));
    EXPECT_EQ(entryForm(path, "library.json"), manifest) << "written through a temporary file, stored as a buffer";
    EXPECT_EQ(entryForm(path, "app_settings.json"), manifest);
}

TEST(ZipBackupServiceExportTest, EachOptionLeavesOutItsPart) {
    BackupLibrary lib;
    Score song = lib.addText("Song");
    auto set = lib.addSetlist("Gig", {.tags = {"Gigs"}});
    lib.append(set.uuid, song.uuid());
    lib.run([&](DatabaseSession& s) {
        s.execute("INSERT INTO tags (uuid, name, color_index) VALUES ('t', 'Jazz', 1)");
    });

    // Leaving out the scores also drops songs, tags and the collections key, but the setlist and
    // its item stay.
    auto noScores = lib.service.readBackupZip(lib.service.exportBackup({.includeScores = false}).path).library;
    EXPECT_TRUE(noScores.scores.empty());
    EXPECT_TRUE(noScores.songs.empty());
    EXPECT_TRUE(noScores.tags.empty());
    EXPECT_FALSE(noScores.knowsCollections()) << "no collections key without versions";
    EXPECT_EQ(noScores.setlists.size(), 1u);
    EXPECT_EQ(noScores.setlistItems.size(), 1u) << "items still point at versions not in the archive";

    // The reverse case: folders go along with the setlists, while versions and tags stay.
    auto noSetlists = lib.service.readBackupZip(lib.service.exportBackup({.includeSetlists = false}).path).library;
    EXPECT_TRUE(noSetlists.setlists.empty());
    EXPECT_TRUE(noSetlists.setlistItems.empty());
    EXPECT_TRUE(noSetlists.folders.empty());
    EXPECT_EQ(noSetlists.scores.size(), 1u);
    EXPECT_EQ(noSetlists.tags.size(), 1u);

    auto noSettings = lib.service.readBackupZip(lib.service.exportBackup({.includeAppSettings = false}).path);
    // The manifest's flag and the document itself are checked separately, because a reader could
    // see one without the other.
    EXPECT_FALSE(noSettings.manifest.hasAppSettings);
    EXPECT_FALSE(noSettings.appSettings);
}

TEST(ZipBackupServiceExportTest, AFailedExportReportsAndLeavesNoArchive) {
    BackupLibrary lib;
    lib.addText("Song");
    // A plain file under the folder's name keeps the export from creating its target. Its 33 bytes
    // are checked again below, to show that the failed export did not overwrite it.
    lib.writeFile("data/backups", "a file where the folder should be");
    try {
        lib.service.exportBackup({});
        FAIL() << "exported";
    } catch (const BackupError& e) {
        EXPECT_EQ(e.type(), BackupErrorType::writeError);
        // Only the start of the message is fixed here; the rest may vary.
        EXPECT_TRUE(e.message().starts_with("Export failed: ")) << e.message();
    }
    EXPECT_EQ(fs::file_size(lib.dir.path() / "data/backups"), 33u);
    EXPECT_TRUE(fs::is_empty(lib.dir.path() / "tmp/backup_snapshot")) << "the library copy and its document go";
}

TEST(ZipBackupServiceExportTest, ASetlistTransferFileCarriesWhatTheSetlistPlays) {
    BackupLibrary lib;
    Score twice = lib.addText("Twice");
    Score gone = lib.addText("Gone");
    Score unrelated = lib.addText("Unrelated");
    // The name is blank, so the file name below falls back to "scaletta" in its place.
    auto set = lib.addSetlist("  ", {.tags = {"Gigs"}});
    lib.addSetlist("Other", {.tags = {"Elsewhere"}});
    lib.append(set.uuid, twice.uuid());
    lib.appendPause(set.uuid, 300);
    lib.append(set.uuid, gone.uuid());
    lib.append(set.uuid, twice.uuid());
    // The version is marked deleted only after it was appended, so the setlist still has an item
    // pointing at it when the export runs.
    lib.run([&](DatabaseSession& s) {
        s.execute("UPDATE scores SET deleted_at = '2026-03-01T00:00:00.000Z' WHERE uuid = ?", {gone.uuid()});
    });

    auto result = lib.service.exportSetlist(set.uuid);
    // A transfer file is written below the temporary folder, not among the backups.
    EXPECT_EQ(fs::path(result.path),
              lib.dir.path() / "tmp/setlist_transfer/Bramet_setlist_scaletta_2026-03-07_090503.bramet");
    auto content = lib.service.readBackupZip(result.path);
    EXPECT_TRUE(content.manifest.isSetlistTransfer());
    EXPECT_EQ(content.manifest.totalSetlists, 1);
    EXPECT_FALSE(content.manifest.hasAppSettings);
    // The setlist plays "Twice" at two places, but the version travels once. "Gone" is deleted and
    // "Unrelated" is not in the setlist, so neither is carried.
    ASSERT_EQ(content.library.scores.size(), 1u);
    EXPECT_EQ(content.library.scores[0].uuid, twice.uuid());
    ASSERT_EQ(content.library.setlistItems.size(), 3u) << "the item of the deleted version is left out";
    EXPECT_EQ(content.library.setlistItems[1].kind, "pause");
    EXPECT_FALSE(content.library.setlistItems[1].scoreUuid);
    // The four items had orders 0 to 3 and the deleted version held 2. The remaining ones keep 0,
    // 1 and 3, so index 2 has order 3.
    EXPECT_EQ(content.library.setlistItems[2].sortOrder, 3) << "sort orders keep their gaps";
    // Only the folder of the exported setlist goes along; "Elsewhere" belongs to the other one.
    ASSERT_EQ(content.library.folders.size(), 1u);
    EXPECT_EQ(content.library.folders[0].name, "Gigs");
    EXPECT_TRUE(content.library.playSessions.empty());
    EXPECT_FALSE(content.library.knowsCollections());
    (void)unrelated;

    try {
        lib.service.exportSetlist("no-such-setlist");
        FAIL();
    } catch (const BackupError& e) {
        EXPECT_EQ(e.type(), BackupErrorType::fileNotFound);
        EXPECT_EQ(e.message(), "Setlist not found");
    }
}

TEST(ZipBackupServiceExportTest, BackupsWithinOneSecondKeepEachOther) {
    BackupLibrary lib;
    lib.addText("Leaves");
    std::vector<fs::path> made;
    for (int i = 0; i < 3; ++i) made.emplace_back(lib.service.exportBackup({}).path);  // the fixture's clock stands still
    const fs::path folder = lib.dir.path() / "data/backups";
    // The first backup gets the plain name and the later ones a counter that starts at 2. Nothing
    // is overwritten, so all three can still be read below.
    EXPECT_EQ(made, (std::vector<fs::path>{folder / "Bramet_backup_2026-03-07_090503.bramet",
                                           folder / "Bramet_backup_2026-03-07_090503-2.bramet",
                                           folder / "Bramet_backup_2026-03-07_090503-3.bramet"}));
    for (const auto& path : made) EXPECT_EQ(lib.service.readBackupZip(path.string()).manifest.kind, "full") << path;
    // The list still dates them by their name.
    const auto named = BackupInfo::timestampFromName("Bramet_backup_2026-03-07_090503.bramet");
    // The names ending in -2 and -3 must give the same time as the plain name. Wrapping info.time
    // in an optional makes the comparison fail if the plain name could not be parsed.
    for (const auto& info : scanBackupFolder(folder)) EXPECT_EQ(std::optional(info.time), named) << info.name;
}

TEST(ZipBackupServiceExportTest, TimestampsPadEveryFieldButTheYear) {
    // The zone is fixed because the result depends on it: the value built below is 08:05:03 UTC,
    // and Rome is one hour ahead in early March, which gives 090503. On another zone's clock the
    // hour would differ.
    ScopedTimeZone zone("Europe/Rome");
    auto at = DateTime::local(DateTime::Microseconds(std::chrono::sys_days{std::chrono::year{2026} / 3 / 7} +
                                                     std::chrono::hours{8} + std::chrono::minutes{5} +
                                                     std::chrono::seconds{3}));
    EXPECT_EQ(ZipBackupService::timestampOf(at), "2026-03-07_090503");
}

}  // namespace
}  // namespace bramet::test
