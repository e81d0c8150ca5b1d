/*
 * Feeds one exception after another to backupErrorSentence and compares the result, letter for
 * letter, with the sentence expected in English, Spanish and Italian. The exceptions are a mix:
 * BackupError with its type, the busy error, a file system error, a SQLite error and no exception
 * at all. All of them travel as std::exception_ptr, so a single table can hold them and the
 * function under test has to tell them apart by itself.
 */
#include "features/backup/presentation/backup_error_texts.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "core/data/database/sqlite_handles.hpp"
#include "features/backup/domain/models/backup_error.hpp"
#include "features/backup/presentation/providers/backup_provider.hpp"

namespace bramet {
namespace {

// What the backup screens showed in every language: "Failed to read
// backup: Not a zip archive", "SHA-256 mismatch: expected …", "Backup
// version 2 > current 1". Each kind now has its sentence in en, es and it,
// and a disk or store failure under a backup says what the disk did.
TEST(BackupErrorTexts, EveryKindIsSaidPlainlyInEachLanguage) {
    // Wraps a BackupError as a caught exception would arrive. The second argument is the technical
    // text, with paths and checksums in it; since the sentences are compared whole, a leak of that
    // text into what the user reads fails the test.
    const auto backup = [](BackupErrorType type, const char* what) {
        return std::make_exception_ptr(BackupError(type, what));
    };
    struct Case {
        std::exception_ptr error;
        const char* en;
        const char* es;
        const char* it;
    };
    // For a BackupError the type picks the sentence. The later rows reach the function by other
    // routes: a full disk is recognised from the error code inside filesystem_error, a failing
    // drive from SQLITE_IOERR, and a null pointer must give the general sentence instead of being
    // rethrown. A changed wording has to be changed here in three languages.
    const Case cases[] = {
        {backup(BackupErrorType::fileNotFound, "File not found: /home/someone/b.sbpbackup"),
         "The backup file is no longer there: choose it again",
         "El archivo de la copia de seguridad ya no está: vuelve a elegirlo",
         "Il file del backup non c'è più: sceglilo di nuovo"},
        {backup(BackupErrorType::invalidZip, "Failed to read backup: Not a zip archive"),
         "This file is not a Bramet backup, or it is damaged: choose another backup",
         "Este archivo no es una copia de seguridad de Bramet o está dañado: elige otra copia",
         "Questo file non è un backup di Bramet o è danneggiato: scegli un altro backup"},
        {backup(BackupErrorType::unsupportedVersion, "Backup version 2 > current 1"),
         "This backup was made by a newer version of Bramet: update Bramet to restore it",
         "Esta copia la hizo una versión más reciente de Bramet: actualiza Bramet para restaurarla",
         "Questo backup è stato fatto da una versione più recente di Bramet: aggiorna Bramet per ripristinarlo"},
        {backup(BackupErrorType::corruptedChecksum, "SHA-256 mismatch: expected 00ff, got 11ee"),
         "This backup is damaged (its contents do not match): choose another backup",
         "Esta copia de seguridad está dañada (su contenido no coincide): elige otra copia",
         "Questo backup è danneggiato (il contenuto non corrisponde): scegli un altro backup"},
        {backup(BackupErrorType::dbReadError, "Preview failed: no such table"),
         "The library could not be read for the backup: try again",
         "No se pudo leer la biblioteca para la copia de seguridad: vuelve a intentarlo",
         "Non è stato possibile leggere la libreria per il backup: riprova"},
        {backup(BackupErrorType::writeError, "Export failed: boom"),
         "The backup could not be written: check that its folder can be written to and has free space, then try "
         "again",
         "No se pudo escribir la copia de seguridad: comprueba que su carpeta admite escritura y tiene espacio "
         "libre, y vuelve a intentarlo",
         "Non è stato possibile scrivere il backup: controlla che la cartella sia scrivibile e abbia spazio "
         "libero, poi riprova"},
        {std::make_exception_ptr(BackupBusyError("Another backup operation is running")),
         "Another backup or restore is running: wait until it ends, then try again",
         "Hay otra copia de seguridad o restauración en curso: espera a que termine y vuelve a intentarlo",
         "È in corso un altro backup o ripristino: attendi che finisca e riprova"},
        {std::make_exception_ptr(
             std::filesystem::filesystem_error("copy", std::make_error_code(std::errc::no_space_on_device))),
         "The disk is full: free some space and save again", "El disco está lleno: libera espacio y vuelve a guardar",
         "Il disco è pieno: libera spazio e salva di nuovo"},
        {std::make_exception_ptr(SqliteError(SQLITE_IOERR, "disk I/O error (code 10): SELECT", "disk I/O error")),
         "The disk could not read or write the library: check the drive, then try again",
         "El disco no pudo leer ni escribir la biblioteca: revisa la unidad y vuelve a intentarlo",
         "Il disco non è riuscito a leggere o scrivere la libreria: controlla l'unità e riprova"},
        {nullptr, "Something went wrong: try again", "Algo salió mal: vuelve a intentarlo",
         "Qualcosa è andato storto: riprova"},
    };
    // The table is walked once per error, with three lookups each, so a failure shows which
    // language is off by the line it comes from.
    for (const auto& c : cases) {
        EXPECT_EQ(backupErrorSentence(c.error, "en"), c.en);
        EXPECT_EQ(backupErrorSentence(c.error, "es"), c.es);
        // A full locale name is passed here on purpose: it_IT has to find the same texts as it
        // would under the bare language code, while the two lines above use the short form.
        EXPECT_EQ(backupErrorSentence(c.error, "it_IT"), c.it);
    }
}

}  // namespace
}  // namespace bramet
