// A newer copy of a version or song that arrives without its file (a PDF
// version without its "pdfs/" entry, a song whose recording the automatic
// backup left out) keeps the local file: the row still names it, it is
// still on disk after the commit, and the preview says so.

#include <gtest/gtest.h>

#include "backup_library_fixture.hpp"
#include "features/backup/data/models/library_manifest_json.hpp"
#include "features/songs/data/score_reads.hpp"

namespace bramet::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct LocalFileCase {
    const char* name;
    // Saves the local version with its file; gives the file's path.
    std::function<std::string(BackupLibrary&, Score&)> makeLocal;
    // Turns the backup's copy into one from another device.
    std::function<void(ScoreEntry&)> backupCopy;
    // The path the restored row names for that file.
    std::function<std::optional<std::string>(const Score&)> namedFile;
};

TEST(RestoreKeepsLocalFilesTest, ANewerCopyWithoutItsFileKeepsTheLocalOne) {
    const LocalFileCase cases[] = {
        {"a PDF version without its pdfs/ entry",
         [](BackupLibrary& lib, Score& local) {
             auto pdf = lib.writeFile("data/pdfs/mine.pdf", "%PDF-1.4 mine");
             local = lib.save(Score::create(PdfContent{pdf.string(), std::string("https://e.com/s.pdf")}, "Sheet"));
             return pdf.string();
         },
         [](ScoreEntry& e) { e.pdfLocalPath = "/home/someone/.local/share/bramet/pdfs/mine.pdf"; },
         [](const Score& s) -> std::optional<std::string> {
             const auto* pdf = std::get_if<PdfContent>(&s.content());
             return pdf ? pdf->localFilePath : std::nullopt;
         }},
        {"a song whose recording the backup left out",
         [](BackupLibrary& lib, Score& local) {
             auto audio = lib.writeFile("data/audio/take.m4a", "AUDIO mine");
             local = lib.save(Score::create(
                 TextContent{"[C]La"}, "Sheet",
                 {.mediaLinks = {{ScoreMediaKind::localAudio, audio.string(), std::string("Take"), 0},
                                 {ScoreMediaKind::youtube, "https://www.youtube.com/watch?v=x", {}, 1}}}));
             return audio.string();
         },
         [](ScoreEntry& e) {
             for (auto& l : e.mediaLinks) {
                 if (l.kind == "localAudio") l.url = "/home/someone/.local/share/bramet/audio/take.m4a";
             }
         },
         [](const Score& s) -> std::optional<std::string> {
             for (const auto& l : s.mediaLinks()) {
                 if (l.kind == ScoreMediaKind::localAudio) return l.url;
             }
             return std::nullopt;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BackupLibrary lib;
        Score local = Score::create(TextContent{""}, "");
        const std::string file = c.makeLocal(lib, local);

        // The backup's copy: an hour newer, retitled, from another device, without files.
        LibraryManifest m;
        auto e = LibraryManifestJson::scoreToEntry(local, {});
        e.title = "Sheet (edited)";
        e.updatedAt = DateTime::utc(utcDateTimeOf(local.updatedAt()).instant() + 1h);
        c.backupCopy(e);
        m.scores.push_back(e);
        auto path = (lib.dir.path() / "b.bramet").string();
        writeZip(path, archiveOf(m));

        auto content = lib.service.readBackupZip(path);
        auto preview = lib.service.previewRestore(content.library, *content.zip, true, false);
        EXPECT_EQ(preview.updatedScores, 1);
        EXPECT_EQ(preview.newerWithoutFile, 1);
        lib.service.executeRestore(content.library, *content.zip, [](int, int) {}, {}, false, "Shared");

        auto restored = lib.run([](DatabaseSession& s) { return score_reads::readLiveVersions(s); });
        ASSERT_EQ(restored.size(), 1u);
        EXPECT_EQ(restored[0].title(), "Sheet (edited)");  // the newer copy was taken
        EXPECT_EQ(c.namedFile(restored[0]), file);
        EXPECT_EQ(readFile(file), std::holds_alternative<PdfContent>(local.content()) ? "%PDF-1.4 mine" : "AUDIO mine");
    }
}

}  // namespace
}  // namespace bramet::test
