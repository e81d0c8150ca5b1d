// Every PDF version's path in library.json carried the exporting machine's
// home folder and user name. An archive now names the app's own files
// relative to its folder and reads them back as this machine's; archives of
// older builds, with absolute paths, read as before.

#include <gtest/gtest.h>

#include "backup_library_fixture.hpp"
#include "features/backup/data/models/archive_paths.hpp"

namespace bramet::test {
namespace {

namespace fs = std::filesystem;

TEST(ArchivePathsTest, AnArchiveNamesNoFolderOfTheMachineItWasMadeOn) {
    BackupLibrary lib;
    const auto pdf = lib.writeFile("data/pdfs/sheet.pdf", "%PDF-1.4 sheet");
    lib.save(Score::create(PdfContent{pdf.string(), std::nullopt}, "Leaves"));
    lib.save(Score::create(PdfContent{std::string("/home/ann/Music/elsewhere.pdf"), std::string("https://x.example/s.pdf")},
                           "Linked"));

    const auto path = lib.service.exportBackup({}).path;
    auto archive = BackupArchive::open(path);
    const std::string library = archive->read(*archive->indexOf("library.json"), 1 << 20);
    EXPECT_EQ(library.find(lib.dir.path().string()), std::string::npos) << "the app's folder is not named";
    EXPECT_EQ(library.find("/home/ann"), std::string::npos) << "nor a file outside it";
    EXPECT_NE(library.find("\"pdfLocalPath\": \"pdfs/sheet.pdf\""), std::string::npos) << library;

    // Read back, the path is this machine's again: nothing differs from the library.
    auto content = lib.service.readBackupZip(path);
    std::map<std::string, std::optional<std::string>> paths;
    for (const auto& score : content.library.scores) paths[score.title] = score.pdfLocalPath;
    EXPECT_EQ(paths["Leaves"], pdf.string());
    EXPECT_EQ(paths["Linked"], std::nullopt);
    const auto same = lib.service.previewRestore(content.library, *content.zip, true, false);
    EXPECT_EQ(same.identicalScores, 2) << "restored into its own library, every version is the same";
}

TEST(ArchivePathsTest, PathsOfOldArchivesAndHostileOnesAreReadSafely) {
    const fs::path appData = "/home/bob/.local/share/app.bramet.Bramet";
    struct Case {
        const char* what;
        std::optional<std::string> archived;
        std::optional<std::string> local;
    };
    const Case cases[] = {
        {"relative, of this app", "pdfs/a.pdf", (appData / "pdfs/a.pdf").string()},
        {"absolute, of an older build", "/home/ann/.local/share/app.bramet.Bramet/pdfs/a.pdf",
         "/home/ann/.local/share/app.bramet.Bramet/pdfs/a.pdf"},
        {"climbing out", "pdfs/../../.ssh/id_rsa", std::nullopt},
        {"another folder", "audio/a.ogg", std::nullopt},
        {"bare dots", "pdfs/..", std::nullopt},
        {"empty", "", std::nullopt},
        {"none", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(localPdfPath(c.archived, appData), c.local) << c.what;

    EXPECT_EQ(archivedPdfPath((appData / "pdfs/a.pdf").string(), appData), "pdfs/a.pdf");
    EXPECT_EQ(archivedPdfPath((appData / "pdfs/sub/a.pdf").string(), appData), std::nullopt);
    EXPECT_EQ(archivedPdfPath((appData / "pdfs/../covers/a.jpg").string(), appData), std::nullopt);
    EXPECT_EQ(archivedPdfPath("/tmp/a.pdf", appData), std::nullopt);
}

}  // namespace
}  // namespace bramet::test
