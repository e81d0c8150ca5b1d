// Restores and merges into real libraries: a backup brought into an empty
// library row for row with its files, the conflict choices, a transfer file
// merged twice, hostile archives, and a failure that leaves everything as
// it was.

#include <gtest/gtest.h>

#include <fstream>

#include "backup_library_fixture.hpp"
#include "core/data/database/date_time_codec.hpp"
#include "features/backup/data/models/library_manifest_json.hpp"
#include "features/backup/data/services/restore_files.hpp"
#include "features/backup/domain/models/backup_error.hpp"
#include "features/songs/data/score_reads.hpp"
#include "features/songs/data/sqlite_score_settings_repository.hpp"
#include "features/stats/data/sqlite_play_session_repository.hpp"

namespace bramet::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test takes an archive, exported from one library or written from a hand-made manifest,
// opens it through the service of the library that receives it and runs executeRestore on it.
// Afterwards it looks at both the rows and the files on disk, since a restore changes the two
// together and a failure has to undo them together. The content returned here holds the zip that
// the restore still reads from, so it must live until executeRestore returns.
ZipContent open(BackupLibrary& lib, const std::string& path) { return lib.service.readBackupZip(path); }

// The defaults are a full restore without any choices. "Shared" is the label a merge gives to
// versions it adds to a known song. c may be a temporary straight from open, because that lives
// until the call is over.
void restore(BackupLibrary& lib, const ZipContent& c, bool merge = false, std::vector<EntityConflict> choices = {},
             RestoreOptions options = {}) {
    lib.service.executeRestore(c.library, *c.zip, [](int, int) {}, choices, merge, "Shared", options);
}

// Takes the first column of each row. Whatever is not a string becomes "NULL", numbers included,
// so this is for text columns; use count for numbers.
std::vector<std::string> column(BackupLibrary& lib, const std::string& sql) {
    std::vector<std::string> out;
    for (const auto& row : rows(*lib.db, sql)) {
        const auto& v = row.at(std::size_t{0});
        out.push_back(std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "NULL");
    }
    return out;
}

// Every path a row names lies in the library's own app-data folder.
void expectPathsInside(BackupLibrary& lib) {
    auto named = lib.run([](DatabaseSession& s) { return RestoreFiles::pathsNamedByRows(s); });
    // The slash at the end matters: without it, a sibling folder such as "data2" would pass as
    // lying inside "data".
    auto root = (lib.dir.path() / "data").string() + "/";
    for (const auto& p : named) {
        // Web links are not files and have no folder to lie in.
        if (p.starts_with("http")) continue;
        EXPECT_TRUE(p.starts_with(root)) << p;
    }
}

// Every file under the temp folder, relative.
std::set<std::string> filesUnder(const fs::path& root) {
    std::set<std::string> out;
    // The root has to exist, as the iterator throws otherwise.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // Folders are left out, so an empty folder created by a restore does not count as a
        // change.
        if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).string());
    }
    return out;
}

TEST(ZipBackupServiceRestoreTest, ABackupComesBackIntoAnEmptyLibraryWithItsFiles) {
    BackupLibrary from;
    auto pdf = from.writeFile("data/pdfs/sheet.pdf", "%PDF-1.4 bytes");
    auto cover = from.writeFile("data/cover_art/c.jpg", "JPEG");
    auto audio = from.writeFile("data/audio/take.m4a", "AUDIO");
    Score text = Score::create(TextContent{"{title: Leaves}\n[Am]Line"}, "Leaves",
                               {.artist = std::string("Kosma"),
                                .mediaLinks = {{ScoreMediaKind::localAudio, audio.string(), std::string("Take"), 0},
                                               {ScoreMediaKind::youtube, "https://www.youtube.com/watch?v=x", {}, 1}}});
    text = text.copyWith({.coverArtPath = std::optional(cover.string())});
    from.save(text);
    Score sheet = from.save(Score::create(PdfContent{pdf.string(), std::string("https://e.com/s.pdf")}, "Sheet"));
    // The sheet goes first although it was saved last, so the order checked at the end can only
    // come from the setlist itself and not from the order of saving.
    auto set = from.addSetlist("Gig", {.tags = {"Gigs"}});
    from.append(set.uuid, sheet.uuid());
    from.appendPause(set.uuid, 300);
    from.append(set.uuid, text.uuid());
    ScoreSettings settings;
    settings.scoreId = text.uuid();
    settings.transposeOffset = 2;
    settings.capo = 3;
    auto at = from.now;
    from.run([=](DatabaseSession& s) {
        SqliteScoreSettingsRepository::saveIn(s, settings, at);
        s.execute("INSERT INTO tags (uuid, name, color_index) VALUES ('tag-1', 'Jazz', 2)");
        // The SELECT pairs every song with every tag, and the two uuid conditions cut this down to
        // the one row that links them.
        s.execute("INSERT INTO song_tags (song_id, tag_id) SELECT songs.id, tags.id FROM songs, tags "
                  "WHERE songs.uuid = ? AND tags.uuid = 'tag-1'",
                  {text.songUuid()});
    });
    // Audio has to be asked for; the check of the "AUDIO" bytes below depends on it.
    auto path = from.service.exportBackup({.includeAudio = true}).path;

    BackupLibrary to;
    std::vector<std::pair<int, int>> progress;
    auto content = open(to, path);
    // Called directly, because the restore helper throws the progress numbers away.
    to.service.executeRestore(
        content.library, *content.zip, [&](int done, int total) { progress.emplace_back(done, total); }, {}, false,
        "Shared");
    // The last report must have done equal to total, so that a progress display ends full. The
    // setlist, the tag and the files add no steps to the two.
    EXPECT_EQ(progress.back(), (std::pair<int, int>{2, 2}));

    auto restored = to.run([](DatabaseSession& s) { return score_reads::readLiveVersions(s); });
    ASSERT_EQ(restored.size(), 2u);
    auto byUuid = [&](const std::string& uuid) {
        // Only for a uuid known to be in the list: the iterator is dereferenced without a test for
        // end.
        return *std::find_if(restored.begin(), restored.end(), [&](const Score& s) { return s.uuid() == uuid; });
    };
    Score t = byUuid(text.uuid());
    EXPECT_EQ(t.title(), "Leaves");
    EXPECT_EQ(t.artist(), "Kosma");
    EXPECT_EQ(t.tagIds(), std::vector<std::string>{"tag-1"});
    ASSERT_TRUE(t.coverArtPath());
    // Compared by content, since the restored file has a new path in this library and the old one
    // still exists in the other.
    EXPECT_EQ(readFile(*t.coverArtPath()), "JPEG");
    ASSERT_EQ(t.mediaLinks().size(), 2u);
    EXPECT_EQ(readFile(t.mediaLinks()[0].url), "AUDIO");
    EXPECT_EQ(t.mediaLinks()[0].label, "Take");
    // A web link passes through unchanged, while the local audio path before it was replaced.
    EXPECT_EQ(t.mediaLinks()[1].url, "https://www.youtube.com/watch?v=x");

    Score p = byUuid(sheet.uuid());
    const auto& pdfContent = std::get<PdfContent>(p.content());
    ASSERT_TRUE(pdfContent.localFilePath);
    EXPECT_EQ(readFile(*pdfContent.localFilePath), "%PDF-1.4 bytes");
    // Restored files are readable and writable by their owner alone, like the backup itself.
    EXPECT_EQ(fs::status(*pdfContent.localFilePath).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(pdfContent.remoteUrl, "https://e.com/s.pdf");
    expectPathsInside(to);

    auto items = to.run([&](DatabaseSession& s) { return SqliteSetlistRepository::readItems(s, set.uuid); });
    ASSERT_EQ(items.size(), 3u);
    // Items refer to versions by uuid, so they still fit after the restore because versions keep
    // theirs. The pause between them keeps its place and length.
    EXPECT_EQ(items[0].scoreUuid, sheet.uuid());
    EXPECT_EQ(items[1].kind, SetlistItemKind::pause);
    EXPECT_EQ(items[1].durationSec, 300);
    EXPECT_EQ(items[2].scoreUuid, text.uuid());
    auto restoredSettings = to.run([&](DatabaseSession& s) {
        return SqliteScoreSettingsRepository::getIn(s, text.uuid(), DateTime::nowLocal());
    });
    ASSERT_TRUE(restoredSettings);
    EXPECT_EQ(restoredSettings->capo, 3);
    EXPECT_EQ(column(to, "SELECT name FROM setlist_tags WHERE deleted_at IS NULL"), std::vector<std::string>{"Gigs"});
    // A journal left behind would mark this restore as interrupted, and the next start would go
    // through its files.
    EXPECT_FALSE(fs::exists(to.dir.path() / "data" / RestoreFiles::kJournalName));
}

// lib has to be declared before local, whose initializer already adds a version to it.
struct Conflict {
    BackupLibrary lib;
    Score local = lib.addText("Song", "[C]Local");
    std::string archive;

    // A local version whose backup copy differs in text and time.
    explicit Conflict(std::chrono::milliseconds backupNewer, const char* label = nullptr) {
        // Must come before localTime is read, because the saved version is the one the backup copy
        // is dated against.
        if (label) local = lib.save(local.copyWith({.versionLabel = std::optional<std::string>(label)}));
        // Taken to UTC before the offset is added, so the distance between the two copies is
        // backupNewer in any time zone.
        auto localTime = utcDateTimeOf(local.updatedAt());
        LibraryManifest m;
        auto e = LibraryManifestJson::scoreToEntry(local, {});
        // The differing text is what later tells which side won.
        e.textRawChordPro = "[G]Backup";
        e.updatedAt = DateTime::utc(localTime.instant() + std::chrono::duration_cast<std::chrono::microseconds>(backupNewer));
        m.scores.push_back(e);
        archive = (lib.dir.path() / "b.bramet").string();
        writeZip(archive, archiveOf(m));
    }
    // Buried rows are left out. Order by id puts the local version first and a duplicate, inserted
    // later, second.
    std::vector<std::string> texts() {
        return column(lib, "SELECT text_raw_chord_pro FROM scores WHERE deleted_at IS NULL ORDER BY id");
    }
};

TEST(ZipBackupServiceRestoreTest, ConflictChoicesAndTheDefaultWithoutOne) {
    // Without a choice the later side wins, and there is no tolerance: 0.5 s is enough to
    // overwrite here, though the preview calls such a pair identical. Equal times keep the local
    // text. With a choice the times no longer matter, as the two cases against the clock show.
    const struct {
        const char* name;
        std::chrono::milliseconds backupNewer;
        std::optional<ConflictResolution> choice;
        std::vector<std::string> texts;
    } cases[] = {
        {"backup 0.5 s newer, no choice: written", 500ms, std::nullopt, {"[G]Backup"}},
        {"equal times, no choice: local kept", 0ms, std::nullopt, {"[C]Local"}},
        {"local newer, use backup", -5000ms, ConflictResolution::useBackup, {"[G]Backup"}},
        {"backup newer, keep local", 5000ms, ConflictResolution::keepLocal, {"[C]Local"}},
        {"duplicate keeps both", -5000ms, ConflictResolution::duplicate, {"[C]Local", "[G]Backup"}},
    };
    for (const auto& c : cases) {
        Conflict f(c.backupNewer);
        std::vector<EntityConflict> choices;
        // A choice finds its target by kind and uuid. When the case has none the list stays empty,
        // which is what a caller that never asked would pass.
        if (c.choice) choices.push_back({"Song", "score", f.local.uuid(), {}, {}, c.choice});
        restore(f.lib, open(f.lib, f.archive), false, choices);
        EXPECT_EQ(f.texts(), c.texts) << c.name;
    }
}

TEST(ZipBackupServiceRestoreTest, ADuplicateIsARestoredVersionOfTheSameSong) {
    // The label depends on the old one: "Live" becomes "Live (restored)", and no label becomes
    // "restored". The cast is needed because a bare nullptr has a type of its own and the list
    // could not be deduced.
    for (const char* label : {"Live", static_cast<const char*>(nullptr)}) {
        Conflict f(-5000ms, label);
        restore(f.lib, open(f.lib, f.archive), false,
                {{"Song", "score", f.local.uuid(), {}, {}, ConflictResolution::duplicate}});
        auto versions = f.lib.run([](DatabaseSession& s) { return score_reads::readLiveVersions(s); });
        ASSERT_EQ(versions.size(), 2u);
        // The duplicate gets a new uuid, so it is whichever of the two does not carry the local
        // one.
        const Score& dup = versions[0].uuid() == f.local.uuid() ? versions[1] : versions[0];
        EXPECT_EQ(dup.songUuid(), f.local.songUuid());
        EXPECT_EQ(dup.versionLabel(), label ? std::string(label) + " (restored)" : std::string("restored"));
        EXPECT_FALSE(dup.sourceUrl());
        EXPECT_EQ(utcDateTimeOf(dup.createdAt()).instant(), f.lib.now.instant());
    }
}

TEST(ZipBackupServiceRestoreTest, ATransferFileMergedTwiceAddsNothingTheSecondTime) {
    BackupLibrary from;
    Score known = from.addText("Known", "[C]Their text");
    Score fresh = from.addText("Fresh", "[D]New");
    auto set = from.addSetlist("Shared gig");
    from.append(set.uuid, known.uuid());
    from.append(set.uuid, fresh.uuid());
    auto path = from.service.exportSetlist(set.uuid).path;

    BackupLibrary to;
    Score mine = to.addText("known", "[C]My own text");  // same song by title, other text
    // Round 0 adds a version to "known" and brings in "Fresh" as a new song. Round 1 finds the
    // content of both already there and must reuse it.
    for (int round = 0; round < 2; ++round) {
        auto content = open(to, path);
        // Has to run before the restore, which changes the library the preview compares with.
        auto preview = to.service.previewRestore(content.library, *content.zip, true, true);
        if (round == 0) {
            EXPECT_EQ(preview.addedVersions, 1);
            EXPECT_EQ(preview.newScores, 1);
        } else {
            EXPECT_EQ(preview.reusedScores, 2) << "both versions are in the library now";
        }
        restore(to, content, true);
    }
    // Mine plus the two from the transfer. Had the second round added them again, this would be 5.
    EXPECT_EQ(to.count("SELECT COUNT(*) FROM scores WHERE deleted_at IS NULL"), 3);
    // The song is found through my own version, so this also shows that the incoming one was
    // attached to that song. Mine has no label, which column gives as "NULL".
    auto labels = column(to, "SELECT version_label FROM scores WHERE song_id = (SELECT song_id FROM scores WHERE uuid = '" +
                                 mine.uuid() + "') ORDER BY id");
    EXPECT_EQ(labels, (std::vector<std::string>{"NULL", "Shared"}));
    EXPECT_EQ(to.count("SELECT COUNT(*) FROM setlists WHERE deleted_at IS NULL"), 1);
    auto items = to.run([&](DatabaseSession& s) { return SqliteSetlistRepository::readItems(s, set.uuid); });
    EXPECT_EQ(items.size(), 2u) << "the second merge does not double the items";
}

TEST(ZipBackupServiceRestoreTest, HostileArchivesWriteNothingOutsideTheAppFolders) {
    auto pdfEntry = [](std::string uuid) {
        auto e = textVersion(std::move(uuid), "Evil");
        e.contentType = "pdf";
        e.textRawChordPro.reset();
        return e;
    };
    // The first three cases attack through entry names, the last through paths in the manifest.
    // With the uuid "../../escape" the entry name matches what the version asks for, so a restore
    // that built its target from the uuid would leave the folder.
    const struct {
        const char* name;
        std::string uuid;
        ZipEntries files;
        std::optional<std::string> audioPath;
        std::optional<std::string> coverPath;
        std::optional<std::string> pdfPath;
    } cases[] = {
        {"parent reference", "v1", {{"pdfs/../../escape.pdf", "X"}}, {}, {}, {}},
        {"absolute name", "v1", {{"/tmp/escape.pdf", "X"}, {"pdfs//tmp/escape.pdf", "X"}}, {}, {}, {}},
        {"uuid holding a slash", "../../escape", {{"pdfs/../../escape.pdf", "X"}}, {}, {}, {}},
        {"paths naming files outside", "v1", {}, "/etc/passwd", "/etc/hostname", "/etc/passwd"},
    };
    for (const auto& c : cases) {
        BackupLibrary lib;
        LibraryManifest m;
        auto e = pdfEntry(c.uuid);
        e.pdfLocalPath = c.pdfPath;
        e.coverArtPath = c.coverPath;
        if (c.audioPath) e.mediaLinks.push_back({"localAudio", *c.audioPath, std::nullopt, 0});
        m.scores.push_back(e);
        // The archive gets a folder of its own, made and filled before the first listing, so it
        // does not count as something the restore wrote.
        auto path = lib.dir.path() / "in" / "evil.bramet";
        fs::create_directories(path.parent_path());
        writeZip(path, archiveOf(m, std::nullopt, c.files));
        auto before = filesUnder(lib.dir.path());
        restore(lib, open(lib, path.string()));
        auto after = filesUnder(lib.dir.path());
        for (const auto& f : after) {
            // Only files that appeared during the restore are judged.
            if (before.contains(f)) continue;
            EXPECT_TRUE(f.starts_with("data/pdfs/") || f.starts_with("data/cover_art/") ||
                        f.starts_with("data/audio/") || f.starts_with("data/covers/") || f.starts_with("lib"))
                << c.name << ": " << f;
        }
        // From data/pdfs, two steps up lead to the temporary folder itself, so this is where
        // "../../escape.pdf" would land.
        EXPECT_FALSE(fs::exists(lib.dir.path() / "escape.pdf")) << c.name;
        EXPECT_FALSE(fs::exists("/tmp/escape.pdf")) << c.name;
        expectPathsInside(lib);
        // The version is still restored; a bad path costs it the file and not the row.
        EXPECT_EQ(lib.count("SELECT COUNT(*) FROM scores WHERE deleted_at IS NULL"), 1) << c.name;
        // The audio link names a file outside the archive and is dropped altogether, so no row can
        // point to it.
        EXPECT_EQ(lib.count("SELECT COUNT(*) FROM song_media_links"), 0) << c.name;
    }
}

TEST(ZipBackupServiceRestoreTest, ArchiveFilesNoRestoredRowNamesAreNotLeftBehind) {
    BackupLibrary lib;
    LibraryManifest m;
    auto text = textVersion("v-text", "Words");
    text.coverArtPath.reset();  // a song without a cover
    m.scores.push_back(text);
    auto path = lib.dir.path() / "in.bramet";
    // The three entries fail in different ways: no version is called "nobody", v-text exists but
    // is text and not a PDF, and its cover is in the archive while the entry names none.
    writeZip(path, archiveOf(m, std::nullopt,
                             {{"pdfs/nobody.pdf", "%PDF"}, {"pdfs/v-text.pdf", "%PDF"}, {"covers/v-text.jpg", "JPG"}}));
    restore(lib, open(lib, path.string()));
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM scores WHERE deleted_at IS NULL"), 1);
    for (const char* folder : {"data/pdfs", "data/cover_art"}) {
        // A folder that was never created is as good as an empty one, and is_empty would throw on
        // it.
        if (!fs::exists(lib.dir.path() / folder)) continue;
        EXPECT_TRUE(fs::is_empty(lib.dir.path() / folder)) << folder;
    }
}

TEST(ZipBackupServiceRestoreTest, AFailureLeavesTheLibraryAndTheFoldersAsTheyWere) {
    BackupLibrary from;
    auto pdf = from.writeFile("data/pdfs/a.pdf", "%PDF");
    auto cover = from.writeFile("data/cover_art/a.jpg", "JPG");
    Score sheet = Score::create(PdfContent{pdf.string(), std::nullopt}, "Sheet");
    from.save(sheet.copyWith({.coverArtPath = std::optional(cover.string())}));
    auto path = from.service.exportBackup({}).path;

    BackupLibrary to;
    Score mine = to.addText("Mine");
    // The cover folder is a file: the restore fails after its PDF was written.
    to.writeFile("data/cover_art", "in the way");
    // Listed with the blocking file already in place, so that it belongs to the state to be kept.
    auto before = filesUnder(to.dir.path() / "data");
    auto versionsBefore = column(to, "SELECT uuid FROM scores ORDER BY id");
    auto content = open(to, path);
    // The kind of exception is left open. What counts is the state afterwards: the old version
    // list, one song and the same files.
    EXPECT_ANY_THROW(restore(to, content));
    EXPECT_EQ(column(to, "SELECT uuid FROM scores ORDER BY id"), versionsBefore);
    EXPECT_EQ(to.count("SELECT COUNT(*) FROM songs"), 1);
    EXPECT_EQ(filesUnder(to.dir.path() / "data"), before) << "the PDF written before the failure is gone";
    (void)mine;
}

TEST(ZipBackupServiceRestoreTest, LeftoversOfAnInterruptedRunAreSettledAtStart) {
    BackupLibrary lib;
    auto orphan = lib.writeFile("data/pdfs/orphan.pdf", "x");
    auto named = lib.writeFile("data/pdfs/named.pdf", "y");
    lib.save(Score::create(PdfContent{named.string(), std::nullopt}, "Named"));
    // Stands for a restore that stopped midway: the journal lists both files as written, but only
    // one is named by a row. That row, and not the journal, decides which file stays.
    std::ofstream(lib.dir.path() / "data" / RestoreFiles::kJournalName)
        << nlohmann::json{{"written", {orphan.string(), named.string()}}}.dump();
    auto part = lib.writeFile("data/backups/Bramet_backup_x.bramet.part", "partial");
    // Part files occur in two places and two forms, in the backups folder ending in ".part" and in
    // the transfer folder with a further suffix after it.
    auto transferPart = lib.writeFile("tmp/setlist_transfer/Bramet_setlist_x.bramet.part.ab12", "partial");
    auto kept = lib.writeFile("data/backups/Bramet_backup_y.bramet", "whole");

    // get waits for the work to finish, so the checks below see the final state.
    lib.service.settleLeftovers().get();
    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_TRUE(fs::exists(named)) << "a file a row names stays";
    EXPECT_FALSE(fs::exists(lib.dir.path() / "data" / RestoreFiles::kJournalName));
    EXPECT_FALSE(fs::exists(part));
    EXPECT_FALSE(fs::exists(transferPart));
    // A finished backup in the same folder as a part file must not be swept away with it.
    EXPECT_TRUE(fs::exists(kept));
}

}  // namespace
}  // namespace bramet::test
