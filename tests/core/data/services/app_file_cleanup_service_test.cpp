/*
 * Exercises the deletion of app files against real folders in a temporary directory, with the
 * accent on what must survive. AppFolders lays out data, temp and outside folders and points an
 * AppFileCleanupService at the first two; each test then plants files or links, calls
 * deleteFileIfOwned or clearPrivateFiles, and looks at the disk. A refused single deletion shows
 * as false, whereas failures while clearing arrive together in one LocalDataCleanupException.
 */
#include "core/data/services/app_file_cleanup_service.hpp"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "support/test_paths.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;

// Members are initialised in the order of declaration, so dir has to come first: the three paths
// are built from it. The outside folder is a sibling of data and temp, standing for files the
// service must not touch.
struct AppFolders {
    test::TempDir dir;
    fs::path data = dir.path() / "data";
    fs::path temp = dir.path() / "tmp";
    fs::path outside = dir.path() / "outside";
    // The lambdas capture this and read the paths when called, so the service depends on this very
    // object staying in place.
    AppFileCleanupService service{[this] { return data; }, [this] { return temp; }};

    AppFolders() {
        for (const auto& f : {data / "pdfs", data / "covers", data / "audio", data / "backups", data / "sync_blobs",
                              temp, outside}) {
            fs::create_directories(f);
        }
    }
    // Creates missing parent folders, so tests can name nested paths directly. The stream is a
    // temporary that closes at the end of its statement, so the content is written before the path
    // is returned.
    fs::path file(const fs::path& path, std::string_view content = "x") {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << content;
        return path;
    }
};

TEST(AppFileCleanupService, DeletesOnlyOwnedFilesOfTheKind) {
    AppFolders app;
    auto db = app.file(app.data / "bramet.sqlite");
    auto pdf = app.file(app.data / "pdfs" / "a.pdf");
    auto backup = app.file(app.data / "backups" / "b.bramet");
    auto blob = app.file(app.data / "sync_blobs" / "c");
    auto cover = app.file(app.data / "covers" / "c.jpg");

    struct Case {
        const char* name;
        std::string path;
        AppFileKind kind;
        bool deleted;
    };
    // The rows run in order on the same files. The refusals that involve a.pdf come before the row
    // that deletes it, so they are tested while the file exists. The dot-dot row begins with the
    // pdfs folder as text but leads to the database, so comparing prefixes alone would not be
    // enough.
    const Case cases[] = {
        {"empty", "", AppFileKind::pdf, false},
        {"relative", "pdfs/a.pdf", AppFileKind::pdf, false},
        {"the pdfs folder itself", (app.data / "pdfs").string(), AppFileKind::pdf, false},
        {"the database", db.string(), AppFileKind::pdf, false},
        {"dot-dot out of pdfs", (app.data / "pdfs" / ".." / "bramet.sqlite").string(), AppFileKind::pdf, false},
        {"sync blob", blob.string(), AppFileKind::backup, false},
        {"a pdf asked as a cover", pdf.string(), AppFileKind::cover, false},
        {"missing file", (app.data / "pdfs" / "gone.pdf").string(), AppFileKind::pdf, false},
        {"pdf", pdf.string(), AppFileKind::pdf, true},
        {"backup", backup.string(), AppFileKind::backup, true},
        {"cover", cover.string(), AppFileKind::cover, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app.service.deleteFileIfOwned(c.path, c.kind), c.deleted) << c.name;
    }
    EXPECT_TRUE(fs::exists(db));
    EXPECT_TRUE(fs::exists(blob));
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_FALSE(fs::exists(backup));
}

TEST(AppFileCleanupService, LinksAreDeletedThemselvesAndNeverFollowedOut) {
    AppFolders app;
    auto precious = app.file(app.outside / "precious.jpg");
    fs::create_symlink(precious, app.data / "covers" / "link.jpg");
    EXPECT_TRUE(app.service.deleteFileIfOwned((app.data / "covers" / "link.jpg").string(), AppFileKind::cover));
    // symlink_status looks at the link itself. A plain exists follows it, and would also report
    // false for a leftover link whose target had been deleted.
    EXPECT_FALSE(fs::exists(fs::symlink_status(app.data / "covers" / "link.jpg")));
    EXPECT_TRUE(fs::exists(precious));

    // "cover_art" is a link to a folder outside: nothing in it is ours.
    auto victim = app.file(app.outside / "victim.jpg");
    fs::create_directory_symlink(app.outside, app.data / "cover_art");
    EXPECT_FALSE(app.service.deleteFileIfOwned((app.data / "cover_art" / "victim.jpg").string(), AppFileKind::cover));
    EXPECT_TRUE(fs::exists(victim));

    // A link inside one owned folder into another owned folder does not let a
    // cover deletion reach a PDF.
    auto pdf = app.file(app.data / "pdfs" / "score.pdf");
    fs::create_directory_symlink(app.data / "pdfs", app.data / "covers" / "sub");
    // As text this path lies under covers, but it resolves to pdfs/score.pdf, which is not a
    // cover.
    EXPECT_FALSE(app.service.deleteFileIfOwned((app.data / "covers" / "sub" / "score.pdf").string(), AppFileKind::cover));
    EXPECT_TRUE(fs::exists(pdf));

    // Folders are left alone.
    fs::create_directories(app.data / "audio" / "folder");
    EXPECT_FALSE(app.service.deleteFileIfOwned((app.data / "audio" / "folder").string(), AppFileKind::audio));
}

TEST(AppFileCleanupService, ClearPrivateFilesEmptiesOnlyPrivateFoldersAndAppTemp) {
    AppFolders app;
    app.file(app.data / "pdfs" / "a.pdf");
    app.file(app.data / "audio" / "x" / "b.mp3");
    auto backup = app.file(app.data / "backups" / "keep.bramet");
    auto db = app.file(app.data / "bramet.sqlite");
    app.file(app.temp / "t1");
    app.file(app.temp / "d" / "t2");
    auto precious = app.file(app.outside / "precious");
    // A recursive deletion that followed this link would empty the outside folder and take
    // precious with it.
    fs::create_symlink(app.outside, app.temp / "link-out");

    app.service.clearPrivateFiles();
    // The private folders themselves go, not just their contents, while the temp folder stays and
    // is only emptied.
    EXPECT_FALSE(fs::exists(app.data / "pdfs"));
    EXPECT_FALSE(fs::exists(app.data / "audio"));
    EXPECT_FALSE(fs::exists(app.data / "sync_blobs"));
    EXPECT_TRUE(fs::exists(backup));
    EXPECT_TRUE(fs::exists(db));
    EXPECT_TRUE(fs::exists(app.temp));
    EXPECT_TRUE(fs::is_empty(app.temp));
    EXPECT_TRUE(fs::exists(precious));  // the link went, not its target

    // Nothing left to clear is no failure.
    EXPECT_NO_THROW(app.service.clearPrivateFiles());
}

TEST(AppFileCleanupService, FailuresAreCollectedAfterTryingEverything) {
    // The test relies on a permission error, and root is not held back by folder permissions.
    if (::geteuid() == 0) GTEST_SKIP() << "root may delete anything";
    AppFolders app;
    app.file(app.data / "audio" / "locked" / "a.mp3");
    app.file(app.data / "pdfs" / "a.pdf");
    app.file(app.temp / "t1");
    // Removing a file needs write permission on the folder that contains it. With read and execute
    // only, a.mp3 can be listed but not deleted.
    fs::permissions(app.data / "audio" / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    try {
        app.service.clearPrivateFiles();
        FAIL() << "expected a failure";
    } catch (const LocalDataCleanupException& e) {
        EXPECT_EQ(e.operation(), "clear private files");
        // The locked file also keeps its parent folders from being removed, yet the whole audio
        // tree counts as one failure.
        EXPECT_EQ(e.errors().size(), 1u);
        EXPECT_STREQ(e.what(), "LocalDataCleanupException(clear private files, 1 failure(s))");
    }
    // The failure in audio must not keep the other folders from being cleared.
    EXPECT_FALSE(fs::exists(app.data / "pdfs"));
    EXPECT_FALSE(fs::exists(app.temp / "t1"));
    // Gives write permission back, so that the remaining tree can be deleted afterwards.
    fs::permissions(app.data / "audio" / "locked", fs::perms::owner_all);
}

TEST(LocalDataCleanupException, TextNamesOperationAndCount) {
    // The count in the text comes from the number of collected errors, here two; their own
    // messages, "a" and "b", do not appear in it.
    LocalDataCleanupException e("delete score", {std::make_exception_ptr(std::runtime_error("a")),
                                                 std::make_exception_ptr(std::runtime_error("b"))});
    EXPECT_STREQ(e.what(), "LocalDataCleanupException(delete score, 2 failure(s))");
}

}  // namespace
}  // namespace bramet
