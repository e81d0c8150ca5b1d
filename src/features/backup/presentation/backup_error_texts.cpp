/*
 * Turns a caught failure into one sentence for the user, in English, Spanish or Italian. The error
 * is tried from the most specific reading to the least: first as a storage failure, then by its
 * exception type as a backup or busy error, and last through the general error text. The backup
 * sentences sit in a table chosen by error type, and the language is picked from the chosen row at
 * the end. No state is kept between calls.
 */
#include "features/backup/presentation/backup_error_texts.hpp"

#include "core/presentation/storage_error_texts.hpp"
#include "features/backup/domain/models/backup_error.hpp"
#include "features/backup/presentation/providers/backup_provider.hpp"

namespace bramet {

namespace {

// The views refer to string literals, so a row can be returned by value without owning its text.
// The order en, es, it matters, because the rows below are filled by position.
struct BackupSentence {
    std::string_view en, es, it;
};

// Matches by case-sensitive prefix, so a regional code works too: "es-MX" gives Spanish and
// "it_IT" Italian, while "fr", "ES" or an empty code gives English.
std::string backupSentenceIn(const BackupSentence& s, std::string_view code) {
    if (code.starts_with("es")) return std::string(s.es);
    if (code.starts_with("it")) return std::string(s.it);
    return std::string(s.en);
}

BackupSentence sentenceOfType(BackupErrorType type) {
    switch (type) {
        case BackupErrorType::fileNotFound:
            return {"The backup file is no longer there: choose it again",
                    "El archivo de la copia de seguridad ya no está: vuelve a elegirlo",
                    "Il file del backup non c'è più: sceglilo di nuovo"};
        case BackupErrorType::invalidZip:
            return {"This file is not a Bramet backup, or it is damaged: choose another backup",
                    "Este archivo no es una copia de seguridad de Bramet o está dañado: elige otra copia",
                    "Questo file non è un backup di Bramet o è danneggiato: scegli un altro backup"};
        case BackupErrorType::unsupportedVersion:
            return {"This backup was made by a newer version of Bramet: update Bramet to restore it",
                    "Esta copia la hizo una versión más reciente de Bramet: actualiza Bramet para restaurarla",
                    "Questo backup è stato fatto da una versione più recente di Bramet: aggiorna Bramet per ripristinarlo"};
        case BackupErrorType::corruptedChecksum:
            return {"This backup is damaged (its contents do not match): choose another backup",
                    "Esta copia de seguridad está dañada (su contenido no coincide): elige otra copia",
                    "Questo backup è danneggiato (il contenuto non corrisponde): scegli un altro backup"};
        case BackupErrorType::dbReadError:
            return {"The library could not be read for the backup: try again",
                    "No se pudo leer la biblioteca para la copia de seguridad: vuelve a intentarlo",
                    "Non è stato possibile leggere la libreria per il backup: riprova"};
        case BackupErrorType::writeError:
            return {"The backup could not be written: check that its folder can be written to and has free space, "
                    "then try again",
                    "No se pudo escribir la copia de seguridad: comprueba que su carpeta admite escritura y tiene "
                    "espacio libre, y vuelve a intentarlo",
                    "Non è stato possibile scrivere il backup: controlla che la cartella sia scrivibile e abbia "
                    "spazio libero, poi riprova"};
    }
    // Only a value outside the enumerators gets here; its three empty views become an empty
    // sentence.
    return {};
}

}  // namespace

std::string backupErrorSentence(const std::exception_ptr& error, std::string_view languageCode) {
    // A disk or store failure the backup's own error carries says more.
    const StorageErrorKind kind = classifyStorageError(error);
    if (kind != StorageErrorKind::other) return storageErrorMessage(kind, languageCode);
    try {
        // Rethrowing is how the type held by the pointer is found out. A null pointer must not be
        // rethrown, so it skips the handlers and goes to the general text below.
        if (error) std::rethrow_exception(error);
    } catch (const BackupError& e) {
        // Only the type picks the sentence; the error's own message is not shown here.
        return backupSentenceIn(sentenceOfType(e.type()), languageCode);
    } catch (const BackupBusyError&) {
        return backupSentenceIn({"Another backup or restore is running: wait until it ends, then try again",
                                 "Hay otra copia de seguridad o restauración en curso: espera a que termine y vuelve "
                                 "a intentarlo",
                                 "È in corso un altro backup o ripristino: attendi che finisca e riprova"},
                                languageCode);
    } catch (...) {
    }
    // Reached by a null error and by exceptions of other types, which the empty handler above
    // swallows so that none leaves this function from the rethrow.
    return errorSentence(error, languageCode);
}

}  // namespace bramet
