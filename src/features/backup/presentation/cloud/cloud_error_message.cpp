/*
 * Turns a cloud backup error into one sentence in the user's language. The error's type selects a
 * set of English, Spanish and Italian texts, pick() takes the one in use, and the error's code is
 * appended when there is one.
 */
#include "features/backup/presentation/cloud/cloud_error_message.hpp"

#include "features/backup/domain/cloud/cloud_backup_error.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Several types may share a sentence when they call for the same explanation, as a missing
// connection and a cancelled one do.
TriText sentenceFor(CloudBackupErrorType type) {
    switch (type) {
        case CloudBackupErrorType::notConnected:
        case CloudBackupErrorType::cancelled:
            return {"You need to connect an account to use Google Drive",
                    "Hace falta conectar una cuenta para usar Google Drive",
                    "Serve collegare un account per usare Google Drive"};
        case CloudBackupErrorType::network:
        case CloudBackupErrorType::networkNotAllowed:
            return {"No connection to Google Drive", "Sin conexión con Google Drive",
                    "Nessuna connessione a Google Drive"};
        case CloudBackupErrorType::quotaExceeded:
            return {"No space left on Google Drive", "No queda espacio en Google Drive",
                    "Spazio esaurito su Google Drive"};
        case CloudBackupErrorType::permissionDenied:
            return {"Bramet no longer has permission to use Drive: connect the account again",
                    "Bramet ya no tiene permiso para usar Drive: vuelve a conectar la cuenta",
                    "Bramet non ha più il permesso di usare Drive: ricollega l’account"};
        case CloudBackupErrorType::notFound:
            return {"This backup is no longer on Drive", "Esta copia ya no está en Drive",
                    "Questo backup non è più su Drive"};
        // Leaves the switch for the general sentence below. The switch has no default, so a
        // compiler that warns about unhandled enumerators can point out a newly added type; until
        // it gets a case, it also receives the general sentence.
        case CloudBackupErrorType::unknown:
            break;
    }
    return {"Something went wrong with Google Drive", "Algo ha ido mal con Google Drive",
            "Qualcosa è andato storto con Google Drive"};
}

}  // namespace

std::string cloudErrorMessage(const CloudBackupError& error, const AppLocalizations& l10n) {
    std::string sentence = pick(l10n, sentenceFor(error.type()));
    // A missing code and an empty one are treated alike, which avoids an empty pair of
    // parentheses. With the code "403" and a full Drive the result is "No space left on Google
    // Drive (code 403)".
    if (!error.code() || error.code()->empty()) return sentence;
    return sentence + pick(l10n, {" (code ", " (código ", " (codice "}) + *error.code() + ")";
}

}  // namespace bramet
