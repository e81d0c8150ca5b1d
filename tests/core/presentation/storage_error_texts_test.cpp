#include "core/presentation/storage_error_texts.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/data/database/sqlite_handles.hpp"

namespace bramet {
namespace {

// A read-only folder showed "attempt to write a readonly database (code 8):
// INSERT INTO "songs" …" in a snack bar; a full disk "… (code 13): COMMIT".
TEST(StorageErrorTexts, KnownTroubleIsSaidPlainlyInEachLanguageAndNoStatementIsShown) {
    const auto readOnly = std::make_exception_ptr(
        SqliteError(SQLITE_READONLY, "attempt to write a readonly database (code 8): INSERT INTO \"songs\" (x) VALUES (?)",
                    "attempt to write a readonly database"));
    const auto full = std::make_exception_ptr(
        SqliteError(SQLITE_FULL, "database or disk is full (code 13): COMMIT", "database or disk is full"));
    const auto noSpaceForCopy = std::make_exception_ptr(
        std::filesystem::filesystem_error("copy", std::make_error_code(std::errc::no_space_on_device)));
    const auto busy = std::make_exception_ptr(
        SqliteError(SQLITE_BUSY, "database is locked (code 5): UPDATE songs SET title = ?", "database is locked"));
    struct Case {
        std::exception_ptr error;
        const char* language;
        const char* shown;
    };
    const Case cases[] = {
        {readOnly, "en", "The library folder is read-only"},
        {readOnly, "es", "La carpeta de la biblioteca es de solo lectura"},
        {readOnly, "it", "La cartella della libreria è di sola lettura"},
        {full, "en", "The disk is full: free some space and save again"},
        {full, "es", "El disco está lleno: libera espacio y vuelve a guardar"},
        {full, "it", "Il disco è pieno: libera spazio e salva di nuovo"},
        {noSpaceForCopy, "en", "The disk is full: free some space and save again"},
        {busy, "en", "Could not save: database is locked"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(userErrorText(c.error, c.language, "Could not save: "), c.shown) << c.language;
    }
    EXPECT_EQ(storageErrorMessage(StorageErrorKind::newerVersion, "en"),
              "This library was written by a newer version of Bramet");
    EXPECT_EQ(storageErrorMessage(StorageErrorKind::notALibrary, "it"), "Questo file non è una libreria di Bramet");
    EXPECT_EQ(storageErrorMessage(StorageErrorKind::other, "en"), "");
}

}  // namespace
}  // namespace bramet
