#include "core/data/database/storage_error.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/data/database/app_database.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/data/database/sqlite_handles.hpp"
#include "core/data/database_test_support.hpp"
#include "support/resident_memory.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace bramet {
namespace {

std::exception_ptr storageFailureOf(std::function<void()> fn) {
    try {
        fn();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The errors come from real SQLite calls: a write on a read-only connection
// and a write past the file's size limit, as a read-only folder and a full
// disk give them.
TEST(StorageError, RealFailuresAreToldApartAndTheirTextLosesTheStatement) {
    test::LibraryFile library;
    auto main = library.openMain();
    main->run([](DatabaseSession& s) { s.execute("CREATE TABLE probe (x TEXT)"); }).get();

    auto viewer = library.openViewer();
    auto readOnly = storageFailureOf(
        [&] { viewer->run([](DatabaseSession& s) { s.execute("INSERT INTO probe VALUES ('secret')"); }).get(); });
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(classifyStorageError(readOnly), StorageErrorKind::readOnly);
    EXPECT_EQ(storageErrorDetail(readOnly).find("INSERT"), std::string::npos) << storageErrorDetail(readOnly);

    auto full = storageFailureOf([&] {
        main->run([](DatabaseSession& s) {
                s.select("PRAGMA max_page_count = 1");
                s.execute("INSERT INTO probe VALUES (?)", {std::string(64 * 1024, 'x')});
            })
            .get();
    });
    ASSERT_TRUE(full);
    EXPECT_EQ(classifyStorageError(full), StorageErrorKind::diskFull) << storageErrorDetail(full);

    struct Case {
        const char* what;
        std::exception_ptr error;
        StorageErrorKind kind;
    };
    const Case cases[] = {
        {"not a database", std::make_exception_ptr(SqliteError(SQLITE_NOTADB, "file is not a database (code 26)")),
         StorageErrorKind::notALibrary},
        {"newer schema", std::make_exception_ptr(SchemaVersionError("newer")), StorageErrorKind::newerVersion},
        {"read-only file system",
         std::make_exception_ptr(std::filesystem::filesystem_error("copy", std::make_error_code(std::errc::read_only_file_system))),
         StorageErrorKind::readOnly},
        {"no space", std::make_exception_ptr(std::filesystem::filesystem_error("copy", std::make_error_code(std::errc::no_space_on_device))),
         StorageErrorKind::diskFull},
        {"anything else", std::make_exception_ptr(std::runtime_error("boom")), StorageErrorKind::other},
        {"busy", std::make_exception_ptr(SqliteError(SQLITE_BUSY, "database is locked (code 5): COMMIT", "database is locked")),
         StorageErrorKind::busy},
    };
    for (const auto& c : cases) EXPECT_EQ(classifyStorageError(c.error), c.kind) << c.what;
    EXPECT_EQ(storageErrorDetail(cases[5].error), "database is locked");
}

// A library folder the user may not write (an old backup copied from a
// read-only disk, a folder of another account): SQLite says only "unable to
// open database file" (code 14) at the first statement, for a library that
// is there as for one that is not. That is a read-only folder; a failure of
// the same code in a writable folder stays unexplained. Run by a user the
// folder's modes bind (root is given its way whatever they say).
TEST(StorageError, AnUnwritableLibraryFolderIsReadOnly) {
    // The other user must reach it: not under the test's own 0700 temp folder.
    const std::filesystem::path base =
        (::geteuid() == 0 ? std::filesystem::path("/tmp") : std::filesystem::temp_directory_path()) /
        ("bramet-readonly-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(base);
    std::filesystem::permissions(base, std::filesystem::perms::all);
    const auto run = test::runInChild(
        [&] {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 90;
            int failures = 0;
            for (const bool withLibrary : {false, true}) {
                const auto folder = base / (withLibrary ? "with-library" : "empty");
                std::filesystem::create_directory(folder);
                if (withLibrary) {
                    AppDatabase made(openDatabaseConnection(folder));
                    made.run([](DatabaseSession& s) { s.select("SELECT * FROM app_settings"); }).get();
                }
                ::chmod(folder.c_str(), 0555);
                AppDatabase database(openDatabaseConnection(folder));
                auto error = storageFailureOf([&] {
                    database.run([](DatabaseSession& s) { s.select("SELECT * FROM app_settings"); }).get();
                });
                if (!error || classifyLibraryOpenError(error, folder) != StorageErrorKind::readOnly) ++failures;
                ::chmod(folder.c_str(), 0755);
                // Writable, the folder explains nothing: the error alone is judged.
                if (error && classifyLibraryOpenError(error, folder) != classifyStorageError(error)) ++failures;
            }
            return failures;
        },
        4ull << 30);
    std::filesystem::remove_all(base);
    ASSERT_TRUE(run.result) << "the child died";
    EXPECT_NE(*run.result, 90) << "could not become another user";
    EXPECT_EQ(*run.result, 0);
}

}  // namespace
}  // namespace bramet
