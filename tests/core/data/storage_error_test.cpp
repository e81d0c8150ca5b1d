#include "core/data/database/storage_error.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/data/database/app_database.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/data/database/sqlite_handles.hpp"
#include "core/data/database_test_support.hpp"

namespace bramet {
namespace {

std::exception_ptr failureOf(std::function<void()> fn) {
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
    auto readOnly = failureOf(
        [&] { viewer->run([](DatabaseSession& s) { s.execute("INSERT INTO probe VALUES ('secret')"); }).get(); });
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(classifyStorageError(readOnly), StorageErrorKind::readOnly);
    EXPECT_EQ(storageErrorDetail(readOnly).find("INSERT"), std::string::npos) << storageErrorDetail(readOnly);

    auto full = failureOf([&] {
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

}  // namespace
}  // namespace bramet
