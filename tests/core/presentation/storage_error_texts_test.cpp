/*
 * Turns exceptions from the database, the file system and the network into the sentences a user
 * reads, and checks them in English, Spanish and Italian. Most errors are built by hand as
 * exception pointers, so no full disk or lost connection is needed, and tables pair them with the
 * expected text. The first test goes through userErrorText, which also takes the caller's own
 * opening words. The second takes the same error through classifyStorageError for its kind and
 * errorSentence for its text, then uses storageErrorDetail to make sure the raw message does not
 * leak into the sentence.
 */
#include "core/presentation/storage_error_texts.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/data/database/app_database.hpp"
#include "core/data/database/sqlite_handles.hpp"
#include "core/data/network/http_client.hpp"

namespace bramet {
namespace {

// A read-only folder showed "attempt to write a readonly database (code 8):
// INSERT INTO "songs" …" in a snack bar; a full disk "… (code 13): COMMIT".
TEST(StorageErrorTexts, KnownTroubleIsSaidPlainlyInEachLanguageAndNoStatementIsShown) {
    // The second argument carries the failing statement and the third the database's message
    // without it. The expected sentences contain neither.
    const auto readOnly = std::make_exception_ptr(
        SqliteError(SQLITE_READONLY, "attempt to write a readonly database (code 8): INSERT INTO \"songs\" (x) VALUES (?)",
                    "attempt to write a readonly database"));
    const auto full = std::make_exception_ptr(
        SqliteError(SQLITE_FULL, "database or disk is full (code 13): COMMIT", "database or disk is full"));
    // A full disk can also show up as a file system error while copying. It must read the same as
    // SQLITE_FULL, although the two exceptions have different types.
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
        {busy, "en", "The library is busy with other work: wait a moment, then try again"},
        {std::make_exception_ptr(std::runtime_error("boom")), "en", "Could not save: something went wrong: try again"},
    };
    // The opening words show up in the "boom" row alone. A recognised error replaces them with its
    // own sentence, while an unknown one gives "Could not save: " followed by the general text,
    // which then starts with a small letter.
    for (const auto& c : cases) {
        EXPECT_EQ(userErrorText(c.error, c.language, "Could not save: "), c.shown) << c.language;
    }
    // These kinds are asked for directly, without an exception to classify.
    EXPECT_EQ(storageErrorMessage(StorageErrorKind::newerVersion, "en"),
              "This library was written by a newer version of Bramet");
    EXPECT_EQ(storageErrorMessage(StorageErrorKind::notALibrary, "it"), "Questo file non è una libreria di Bramet");
    EXPECT_EQ(storageErrorMessage(StorageErrorKind::other, "en"), "");
}

// Every kind a store or service can meet, in the three languages: what a
// setlist, score or collection write, a file copy or a download shows. None
// of the error's own text (statement, uuid, path) reaches the sentence.
TEST(StorageErrorTexts, EveryKindHasItsSentenceInEachLanguage) {
    // SQLITE_IOERR_WRITE is an extended result code: 778 is 10 + 3 * 256, and its low byte, 10, is
    // the plain SQLITE_IOERR. The expected kind shows that the extended form must be recognised
    // too, not just the primary code.
    const auto ioError = std::make_exception_ptr(SqliteError(
        SQLITE_IOERR_WRITE, "disk I/O error (code 778): INSERT INTO \"setlist_items\" VALUES (?)", "disk I/O error"));
    // SQLITE_LOCKED is a different code from SQLITE_BUSY, yet both must end up as the busy kind.
    const auto locked = std::make_exception_ptr(
        SqliteError(SQLITE_LOCKED, "database table is locked (code 6): DELETE FROM setlists", "database table is locked"));
    const auto corrupt = std::make_exception_ptr(
        SqliteError(SQLITE_CORRUPT, "database disk image is malformed (code 11): SELECT 1", "database disk image is malformed"));
    const auto gone = std::make_exception_ptr(
        RecordNotFoundError("Setlist 44cae5df-0000-4000-8000-000000000000 or score 9f2c not found"));
    // A path given to filesystem_error becomes part of its what() text, so this row also checks
    // that a user's folder names stay out of the sentence.
    const auto noFile = std::make_exception_ptr(std::filesystem::filesystem_error(
        "copy", "/home/someone/song.pdf", std::make_error_code(std::errc::no_such_file_or_directory)));
    const auto fileIo = std::make_exception_ptr(
        std::filesystem::filesystem_error("copy", std::make_error_code(std::errc::io_error)));
    // Denied permission counts as readOnly, so it shares its sentence with SQLITE_READONLY.
    const auto denied = std::make_exception_ptr(
        std::filesystem::filesystem_error("create_directories", std::make_error_code(std::errc::permission_denied)));
    const auto offline = std::make_exception_ptr(HttpError(HttpErrorKind::socket, "Could not resolve host: example.org"));
    const auto timedOut = std::make_exception_ptr(HttpError(HttpErrorKind::timeout, "Operation timed out after 30000 ms"));
    // A real stream failure: opening a file in a folder that does not exist sets failbit, and the
    // exception mask turns that into a throw. The table expects ioError here, not fileMissing as
    // for a filesystem_error with no_such_file_or_directory.
    const auto stream = [] {
        std::ofstream out;
        out.exceptions(std::ios::failbit);
        try {
            out.open("/nonexistent-folder-of-the-test/file.txt");
        } catch (...) {
            return std::current_exception();
        }
        return std::exception_ptr();
    }();
    // Without this stop, an open that did not throw would leave a null pointer, and the row would
    // be testing the null case instead.
    ASSERT_TRUE(stream);
    // A service that wraps the store's failure keeps its kind.
    const auto wrapped = [&] {
        try {
            try {
                std::rethrow_exception(ioError);
            } catch (...) {
                // throw_with_nested stores the exception being handled, so it has to run inside
                // this catch block. The outer runtime_error by itself would be classed as other;
                // the ioError kind can come only from the nested one.
                std::throw_with_nested(std::runtime_error("Setlist export failed"));
            }
        } catch (...) {
            return std::current_exception();
        }
        return std::exception_ptr();
    }();
    // An internal error with no storage meaning: the user gets the general sentence, not the
    // library's wording.
    const auto plain = std::make_exception_ptr(std::logic_error("vector::_M_range_check: __n (which is 3)"));

    struct Case {
        std::exception_ptr error;
        StorageErrorKind kind;
        const char* en;
        const char* es;
        const char* it;
    };
    // Both arrays are ordered English, Spanish, Italian, matching the en, es and it fields they
    // fill. Changing the order would swap languages in the rows that use them.
    const char* const kDisk[] = {
        "The disk could not read or write the library: check the drive, then try again",
        "El disco no pudo leer ni escribir la biblioteca: revisa la unidad y vuelve a intentarlo",
        "Il disco non è riuscito a leggere o scrivere la libreria: controlla l'unità e riprova"};
    const char* const kNet[] = {"No connection: check the network, then try again",
                                "Sin conexión: revisa la red y vuelve a intentarlo",
                                "Nessuna connessione: controlla la rete e riprova"};
    const Case cases[] = {
        {ioError, StorageErrorKind::ioError, kDisk[0], kDisk[1], kDisk[2]},
        {fileIo, StorageErrorKind::ioError, kDisk[0], kDisk[1], kDisk[2]},
        {wrapped, StorageErrorKind::ioError, kDisk[0], kDisk[1], kDisk[2]},
        {locked, StorageErrorKind::busy, "The library is busy with other work: wait a moment, then try again",
         "La biblioteca está ocupada con otra tarea: espera un momento y vuelve a intentarlo",
         "La libreria è occupata da un'altra operazione: attendi un momento e riprova"},
        {corrupt, StorageErrorKind::corrupt, "The library file is damaged: restore it from a backup",
         "El archivo de la biblioteca está dañado: restáuralo desde una copia de seguridad",
         "Il file della libreria è danneggiato: ripristinalo da un backup"},
        {gone, StorageErrorKind::notFound, "This item no longer exists: it may have been deleted meanwhile",
         "Este elemento ya no existe: puede que se haya eliminado mientras tanto",
         "Questo elemento non esiste più: potrebbe essere stato eliminato nel frattempo"},
        {noFile, StorageErrorKind::fileMissing, "A file this needs is missing: it may have been moved or deleted",
         "Falta un archivo necesario: puede que se haya movido o eliminado",
         "Manca un file necessario: potrebbe essere stato spostato o eliminato"},
        {denied, StorageErrorKind::readOnly, "The library folder is read-only",
         "La carpeta de la biblioteca es de solo lectura", "La cartella della libreria è di sola lettura"},
        {offline, StorageErrorKind::network, kNet[0], kNet[1], kNet[2]},
        {timedOut, StorageErrorKind::network, kNet[0], kNet[1], kNet[2]},
        {stream, StorageErrorKind::ioError, kDisk[0], kDisk[1], kDisk[2]},
        {plain, StorageErrorKind::other, "Something went wrong: try again", "Algo salió mal: vuelve a intentarlo",
         "Qualcosa è andato storto: riprova"},
        {nullptr, StorageErrorKind::other, "Something went wrong: try again", "Algo salió mal: vuelve a intentarlo",
         "Qualcosa è andato storto: riprova"},
    };
    for (const auto& c : cases) {
        // There is no exception to read a detail from in the null row, so the detail is asked for
        // only when the pointer is set.
        const std::string raw = c.error ? storageErrorDetail(c.error) : "";
        // The raw text goes into the failure message to tell which row of the table broke.
        EXPECT_EQ(classifyStorageError(c.error), c.kind) << raw;
        EXPECT_EQ(errorSentence(c.error, "en"), c.en) << raw;
        // A locale with a region must find its language: "es_ES" gives the same sentence as "es".
        EXPECT_EQ(errorSentence(c.error, "es_ES"), c.es) << raw;
        EXPECT_EQ(errorSentence(c.error, "it"), c.it) << raw;
        // The emptiness check is needed because searching for an empty string succeeds at position
        // 0, which would fail this expectation for no reason.
        if (!raw.empty()) EXPECT_EQ(errorSentence(c.error, "en").find(raw), std::string::npos) << raw;
    }
}

}  // namespace
}  // namespace bramet
