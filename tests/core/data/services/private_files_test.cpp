/*
 * Checks on a real temporary folder that a library's files and folders end up readable by their
 * owner alone. One test builds a library with wide modes, tightens it and compares every mode. The
 * other lets the app create folder and database itself and reads the modes while the database is
 * still open.
 */
#include "core/data/services/private_files.hpp"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "core/data/database/app_database.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/data/database_test_support.hpp"
#include "core/utils/app_data_directory.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The chmod comes after the write because the umask cuts down the mode a new file gets.
void writeWithMode(const fs::path& path, unsigned mode) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "data";
    ::chmod(path.c_str(), mode);
}

// bramet.sqlite, its -wal and -shm and the PDF copies were 0644 in a 0755
// folder: any local user could read the library.
TEST(PrivateFiles, AStartTightensWhatAnOlderVersionLeftReadable) {
    test::TempDir dir;
    const auto library = dir.path() / "bramet";
    const auto outside = dir.path() / "shared.pdf";
    writeWithMode(library / "bramet.sqlite", 0644);
    writeWithMode(library / "bramet.sqlite-wal", 0644);
    writeWithMode(library / "pdfs" / "Score.pdf", 0664);
    writeWithMode(library / "covers" / "a.jpg", 0600);
    writeWithMode(outside, 0644);
    fs::create_symlink(outside, library / "pdfs" / "link.pdf");
    ::chmod(library.c_str(), 0755);
    ::chmod((library / "pdfs").c_str(), 0775);

    // Six changes: the library folder, the two database files, pdfs, Score.pdf and covers, which
    // create_directories made with the umask's default mode. a.jpg already has 0600 and the link
    // is passed over, so neither counts.
    EXPECT_EQ(tightenPrivateFiles(library), 6);

    const std::pair<fs::path, unsigned> expected[] = {
        {library, 0700},
        {library / "bramet.sqlite", 0600},
        {library / "bramet.sqlite-wal", 0600},
        {library / "pdfs", 0700},
        {library / "pdfs" / "Score.pdf", 0600},
        {library / "covers", 0700},
        {library / "covers" / "a.jpg", 0600},
        {outside, 0644},  // a link's target is not the library's to change
    };
    for (const auto& [path, mode] : expected) EXPECT_EQ(modeOf(path), mode) << path;
    EXPECT_EQ(tightenPrivateFiles(library), 0) << "nothing left to change";
}

TEST(PrivateFiles, ANewLibraryIsPrivateFromItsFirstWrite) {
    test::TempDir dir;
    const auto library = dir.path() / "home" / "data" / "bramet";
    setAppDataDirectoryOverride(library);
    // Clears the override even when an ASSERT leaves the test early, so later tests don't inherit
    // this folder.
    struct Reset {
        ~Reset() { setAppDataDirectoryOverride(std::nullopt); }
    } reset;
    ASSERT_EQ(appDataDirectory(), library);
    EXPECT_EQ(modeOf(library), 0700u);

    {
        AppDatabase database(openDatabaseConnection(library));
        // The write brings the -wal and -shm files into being. Their modes are read inside this
        // block because SQLite removes both when the last connection closes.
        database.run([](DatabaseSession& session) { session.execute("CREATE TABLE probe (x)"); }).get();
        for (const char* name : {"bramet.sqlite", "bramet.sqlite-wal", "bramet.sqlite-shm"}) {
            ASSERT_TRUE(fs::exists(library / name)) << name;
            EXPECT_EQ(modeOf(library / name), 0600u) << name;
        }
    }
    createPrivateFolder(library / "pdfs");
    EXPECT_EQ(modeOf(library / "pdfs"), 0700u);
}

}  // namespace
}  // namespace bramet
