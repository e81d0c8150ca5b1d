// The restore preview over a real library: the 2-second tolerance, buried
// items, song and setlist conflicts, and reuse when merging.

#include <gtest/gtest.h>

#include "backup_library_fixture.hpp"
#include "core/data/database/date_time_codec.hpp"
#include "features/backup/data/models/library_manifest_json.hpp"
#include "features/backup/domain/models/backup_error.hpp"

namespace bramet::test {
namespace {

using namespace std::chrono_literals;

// Each test builds its own library, describes a backup as a LibraryManifest and compares the
// counts and conflicts that previewRestore returns. The manifest is not handed over directly: it
// is written to a real archive and read back first, so the preview sees what a user's file would
// give. Where times matter, local rows are stamped by SQL after they are added and before the
// preview runs, at an offset from kBackupTime, which stands for the backup's side.
const DateTime kBackupTime = DateTime::fromMillisecondsSinceEpoch(1'700'000'000'000, true);

// Positive offsets lie after the backup and negative ones before it. The cast to microseconds
// loses nothing, so shifted(1900ms) is exactly 1.9 s after kBackupTime.
DateTime shifted(std::chrono::milliseconds by) {
    return DateTime::utc(kBackupTime.instant() + std::chrono::duration_cast<std::chrono::microseconds>(by));
}

// The archive lies in the library's own temporary folder under one fixed name, so a second preview
// in the same test writes to the same path again.
struct Previewer {
    BackupLibrary lib;
    std::filesystem::path archivePath;

    // Writes `m` (with any files) and previews it.
    RestorePreview preview(const LibraryManifest& m, bool merge = false, RestorePreviewOptions options = {},
                           ZipEntries files = {}) {
        archivePath = lib.dir.path() / "in.bramet";
        writeZip(archivePath, archiveOf(m, std::nullopt, std::move(files)));
        // Held in a local so that the open zip lives through the preview, which still needs the
        // bytes of the file entries when merging.
        auto content = lib.service.readBackupZip(archivePath);
        return lib.service.previewRestore(content.library, *content.zip, true, merge, options);
    }
    // Touches only the version's row and leaves its song's time alone. A uuid that matches no row
    // changes nothing and raises no error.
    void stampVersion(const std::string& uuid, const DateTime& at) {
        lib.run([uuid, at](DatabaseSession& s) {
            s.execute("UPDATE scores SET updated_at = ? WHERE uuid = ?", {dateTimeToSql(at), uuid});
        });
    }
    // A song has an update time apart from its versions, and a later one can be a conflict of its
    // own.
    void stampSong(const std::string& uuid, const DateTime& at) {
        lib.run([uuid, at](DatabaseSession& s) {
            s.execute("UPDATE songs SET updated_at = ? WHERE uuid = ?", {dateTimeToSql(at), uuid});
        });
    }
    // The row stays in the table with deleted_at set. That is how the preview can still find the
    // uuid and compare the time of deletion with the backup.
    void deleteVersion(const std::string& uuid, const DateTime& at) {
        lib.run([uuid, at](DatabaseSession& s) {
            s.execute("UPDATE scores SET deleted_at = ? WHERE uuid = ?", {dateTimeToSql(at), uuid});
        });
    }
};

// The backup copy of a local version, equal but for its update time, so a difference in the
// preview comes from the time alone unless the test edits the entry.
ScoreEntry entryOf(const Score& s, const DateTime& updated) {
    auto e = LibraryManifestJson::scoreToEntry(s, {});
    e.updatedAt = updated;
    return e;
}

TEST(ZipBackupServicePreviewTest, UpdateTimesAgreeWithinTwoSeconds) {
    // The tolerance leaves out its own bound: 1.9 s is identical, exactly 2.0 s is not. From there
    // the direction decides: later here is a conflict, later in the backup is a plain update.
    const struct {
        const char* name;
        std::chrono::milliseconds localLater;  // local update minus backup update
        int identical, updated, conflicting;
    } cases[] = {
        {"local 1.9 s later", 1900ms, 1, 0, 0},
        {"local 2.0 s later", 2000ms, 0, 0, 1},
        {"backup 2.0 s later", -2000ms, 0, 1, 0},
        {"backup 0.5 s later", -500ms, 1, 0, 0},
    };
    for (const auto& c : cases) {
        Previewer p;
        Score s = p.lib.addText("Song");
        p.stampVersion(s.uuid(), shifted(c.localLater));
        // With the song at the backup's time, a conflict can only come from the version.
        p.stampSong(s.songUuid(), kBackupTime);
        LibraryManifest m;
        m.scores.push_back(entryOf(s, kBackupTime));
        auto preview = p.preview(m);
        EXPECT_EQ(preview.identicalScores, c.identical) << c.name;
        EXPECT_EQ(preview.updatedScores, c.updated) << c.name;
        EXPECT_EQ(preview.conflictingScores, c.conflicting) << c.name;
        EXPECT_EQ(preview.conflicts.size(), static_cast<std::size_t>(c.conflicting)) << c.name;
        if (c.conflicting) {
            EXPECT_EQ(preview.conflicts[0].kind, "score");
            EXPECT_EQ(preview.conflicts[0].resolutionKey(), "score:" + s.uuid());
        }
    }
}

TEST(ZipBackupServicePreviewTest, LocalDeletionsBuryOnlyWhenRespectedAndLater) {
    // Burying needs both the option and a deletion strictly later than the entry's update time. At
    // 0 ms the two are equal, and the version counts as new.
    const struct {
        const char* name;
        std::chrono::milliseconds deletedAfterBackup;
        bool respect;
        int buried, fresh;
    } cases[] = {
        {"deleted after the backup, respected", 5000ms, true, 1, 0},
        {"deleted after the backup, not respected", 5000ms, false, 0, 1},
        {"deleted before the backup", -5000ms, true, 0, 1},
        {"deleted at the backup's time", 0ms, true, 0, 1},
    };
    for (const auto& c : cases) {
        Previewer p;
        Score s = p.lib.addText("Song");
        p.deleteVersion(s.uuid(), shifted(c.deletedAfterBackup));
        LibraryManifest m;
        m.scores.push_back(entryOf(s, kBackupTime));
        auto preview = p.preview(m, false, {.respectTombstones = c.respect});
        EXPECT_EQ(preview.buriedScores, c.buried) << c.name;
        EXPECT_EQ(preview.newScores, c.fresh) << c.name;
    }
}

TEST(ZipBackupServicePreviewTest, ASongChangedHereGivesOneConflictWhateverItsVersions) {
    Previewer p;
    Score a = p.lib.addText("Renamed here");
    Score b = p.lib.save(Score::versionOf(a, TextContent{"[D]Other"}));
    // Only the song is later than the backup, by a minute. Both versions carry exactly the
    // backup's time, so they count as identical and the one conflict must be the song's.
    p.stampSong(a.songUuid(), shifted(60s));
    p.stampVersion(a.uuid(), kBackupTime);
    p.stampVersion(b.uuid(), kBackupTime);
    LibraryManifest m;
    for (auto* s : {&a, &b}) {
        auto e = entryOf(*s, kBackupTime);
        // Every entry repeats the song's title, so the old one arrives twice; this must not raise
        // a conflict per version.
        e.title = "Old title";
        m.scores.push_back(e);
    }
    SongEntry song{a.songUuid(), "Old title"};
    song.createdAt = kBackupTime;
    song.updatedAt = kBackupTime;
    m.songs.push_back(song);
    auto preview = p.preview(m);
    ASSERT_EQ(preview.conflicts.size(), 1u);
    EXPECT_EQ(preview.conflicts[0].kind, "song");
    EXPECT_EQ(preview.conflicts[0].title, "Renamed here");
    EXPECT_EQ(preview.identicalScores, 2);

    // The song is still 60 s later here and the entries still say "Old title", so a later time
    // without a differing song is not enough.
    m.songs[0].title = "Renamed here";
    EXPECT_TRUE(p.preview(m).conflicts.empty()) << "same title and artist: no conflict";
}

TEST(ZipBackupServicePreviewTest, SetlistsAreNewOrInConflictOnlyWhenNewerHere) {
    Previewer p;
    auto set = p.lib.addSetlist("Gig");  // updated at the fixture's now (2026)
    LibraryManifest m;
    SetlistEntry older;
    older.uuid = set.uuid;
    older.name = "Gig (old)";
    older.createdAt = older.updatedAt = kBackupTime;  // 2023
    SetlistEntry fresh;
    fresh.uuid = "new-set";
    fresh.name = "New";
    fresh.createdAt = fresh.updatedAt = kBackupTime;
    m.setlists = {older, fresh};
    auto preview = p.preview(m);
    EXPECT_EQ(preview.newSetlists, 1);
    ASSERT_EQ(preview.conflicts.size(), 1u);
    EXPECT_EQ(preview.conflicts[0].kind, "setlist");
    // A setlist conflict is titled from the backup copy, while the song conflict above shows the
    // local title.
    EXPECT_EQ(preview.conflicts[0].title, "Gig (old)");

    m.setlists[0].updatedAt = DateTime::utc(set.updatedAt.instant() + std::chrono::hours(1));
    EXPECT_TRUE(p.preview(m).conflicts.empty()) << "a newer backup copy is neither counted nor a conflict";
}

TEST(ZipBackupServicePreviewTest, MergingReusesContentAndAddsVersionsToKnownSongs) {
    Previewer p;
    auto pdfPath = p.lib.writeFile("data/pdfs/local.pdf", "%PDF same bytes");
    // Line ends, trailing blanks and runs of empty lines differ from "same-text" below, yet the
    // two count as the same content.
    p.lib.addText("Leaves", "[Am]Line one  \r\n\r\n\r\n[E]Line two\n");
    p.lib.save(Score::create(PdfContent{pdfPath.string(), std::nullopt}, "Sheet"));

    LibraryManifest m;
    m.scores.push_back(textVersion("same-text", "Anything", "[Am]Line one\n\n[E]Line two"));
    // The song is found although case and outer blanks differ: "leaves " matches "Leaves". Its
    // text is new, so it becomes an added version.
    m.scores.push_back(textVersion("other-text", "leaves ", "[C]Different"));
    m.scores.push_back(textVersion("unknown", "Brand new", "[F]New"));
    auto samePdf = textVersion("same-pdf", "Sheet copy");
    samePdf.contentType = "pdf";
    samePdf.textRawChordPro.reset();
    m.scores.push_back(samePdf);
    auto pdfWithoutFile = samePdf;
    pdfWithoutFile.uuid = "no-file";
    pdfWithoutFile.title = "Elsewhere";
    m.scores.push_back(pdfWithoutFile);

    // An archive file belongs to a version only if its name is exactly the uuid plus extension.
    // "no-filex" does not serve "no-file", even though its bytes equal the local PDF.
    auto preview = p.preview(m, true, {}, {{"pdfs/same-pdf.pdf", "%PDF same bytes"}, {"pdfs/no-filex.pdf", "%PDF same bytes"}});
    EXPECT_EQ(preview.reusedScores, 2);
    EXPECT_EQ(preview.reusedScoreUuids, (std::set<std::string>{"same-text", "same-pdf"}));
    EXPECT_EQ(preview.addedVersions, 1) << "same title and artist, other text";
    EXPECT_EQ(preview.newScores, 2) << "the new song, and the PDF whose file is not in the archive";
}

TEST(ZipBackupServicePreviewTest, AnEmptyArchiveChangesNothing) {
    Previewer p;
    p.lib.addText("Song");
    // The whole struct is compared with a default one, so a local song that the backup lacks may
    // not show in any field.
    EXPECT_EQ(p.preview(LibraryManifest{}), RestorePreview{});

}

}  // namespace
}  // namespace bramet::test
