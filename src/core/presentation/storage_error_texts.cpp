/*
 * Turns a caught exception into a text for the user in English, Spanish or Italian. The error is
 * first classified into a kind, and each known kind has its own full sentence. The kind `other`
 * has none and yields an empty string, which both exception-taking functions read as the sign to
 * fall back to a generic "try again" text. That fallback is either capitalised to stand alone or
 * put after the caller's prefix.
 */
#include "core/presentation/storage_error_texts.hpp"

namespace bramet {

namespace {

// Views of string literals, which outlive every call, so a temporary Sentence can be passed. The
// initialisers are positional: English, Spanish, Italian.
struct Sentence {
    std::string_view en, es, it;
};

// Matches the start of the code, in lower case, so "es" and "es_MX" both give Spanish. An empty
// code or another language, such as "fr", gets English.
std::string inLanguage(const Sentence& s, std::string_view code) {
    if (code.starts_with("es")) return std::string(s.es);
    if (code.starts_with("it")) return std::string(s.it);
    return std::string(s.en);
}

}  // namespace

// An empty result means there is no specific sentence, and callers must test for it before showing
// the text.
std::string storageErrorMessage(StorageErrorKind kind, std::string_view languageCode) {
    switch (kind) {
        case StorageErrorKind::readOnly:
            return inLanguage({"The library folder is read-only", "La carpeta de la biblioteca es de solo lectura",
                               "La cartella della libreria è di sola lettura"},
                              languageCode);
        case StorageErrorKind::diskFull:
            return inLanguage({"The disk is full: free some space and save again",
                               "El disco está lleno: libera espacio y vuelve a guardar",
                               "Il disco è pieno: libera spazio e salva di nuovo"},
                              languageCode);
        case StorageErrorKind::newerVersion:
            return inLanguage({"This library was written by a newer version of Bramet",
                               "Esta biblioteca la escribió una versión más reciente de Bramet",
                               "Questa libreria è stata scritta da una versione più recente di Bramet"},
                              languageCode);
        case StorageErrorKind::notALibrary:
            return inLanguage({"This file is not a Bramet library", "Este archivo no es una biblioteca de Bramet",
                               "Questo file non è una libreria di Bramet"},
                              languageCode);
        case StorageErrorKind::ioError:
            return inLanguage({"The disk could not read or write the library: check the drive, then try again",
                               "El disco no pudo leer ni escribir la biblioteca: revisa la unidad y vuelve a intentarlo",
                               "Il disco non è riuscito a leggere o scrivere la libreria: controlla l'unità e riprova"},
                              languageCode);
        case StorageErrorKind::busy:
            return inLanguage({"The library is busy with other work: wait a moment, then try again",
                               "La biblioteca está ocupada con otra tarea: espera un momento y vuelve a intentarlo",
                               "La libreria è occupata da un'altra operazione: attendi un momento e riprova"},
                              languageCode);
        case StorageErrorKind::corrupt:
            return inLanguage({"The library file is damaged: restore it from a backup",
                               "El archivo de la biblioteca está dañado: restáuralo desde una copia de seguridad",
                               "Il file della libreria è danneggiato: ripristinalo da un backup"},
                              languageCode);
        case StorageErrorKind::notFound:
            return inLanguage({"This item no longer exists: it may have been deleted meanwhile",
                               "Este elemento ya no existe: puede que se haya eliminado mientras tanto",
                               "Questo elemento non esiste più: potrebbe essere stato eliminato nel frattempo"},
                              languageCode);
        case StorageErrorKind::fileMissing:
            return inLanguage({"A file this needs is missing: it may have been moved or deleted",
                               "Falta un archivo necesario: puede que se haya movido o eliminado",
                               "Manca un file necessario: potrebbe essere stato spostato o eliminato"},
                              languageCode);
        case StorageErrorKind::network:
            return inLanguage({"No connection: check the network, then try again",
                               "Sin conexión: revisa la red y vuelve a intentarlo",
                               "Nessuna connessione: controlla la rete e riprova"},
                              languageCode);
        case StorageErrorKind::other: break;
    }
    // Reached for `other`, and for any value without a case above. Returning a text here would
    // stop both callers below from using their fallback.
    return {};
}

namespace {

// Starts lower-case (ASCII in every language) so it can follow a prefix.
std::string tryAgain(std::string_view languageCode) {
    return inLanguage({"something went wrong: try again", "algo salió mal: vuelve a intentarlo",
                       "qualcosa è andato storto: riprova"},
                      languageCode);
}

}  // namespace

// For a text that stands alone: the kind's own sentence, or else the generic one with a capital
// first letter.
std::string errorSentence(const std::exception_ptr& error, std::string_view languageCode) {
    std::string plain = storageErrorMessage(classifyStorageError(error), languageCode);
    if (!plain.empty()) return plain;
    std::string generic = tryAgain(languageCode);
    // Shifts one ASCII letter from lower to upper case: 's' is 115, and 115 - 97 + 65 = 83, which
    // is 'S'. It holds only while each generic text starts with a letter from a to z; a
    // translation starting with an accented letter or a capital would come out garbled.
    generic[0] = static_cast<char>(generic[0] - 'a' + 'A');
    return generic;
}

// The prefix is used only when the error has no sentence of its own. With the prefix "Could not
// save: ", a full disk gives just the disk-full sentence, while an unclassified error gives "Could
// not save: something went wrong: try again". The prefix is joined as it is, so it must bring its
// own colon and space.
std::string userErrorText(const std::exception_ptr& error, std::string_view languageCode, std::string_view prefix) {
    std::string plain = storageErrorMessage(classifyStorageError(error), languageCode);
    if (!plain.empty()) return plain;
    // Without a prefix the generic text would start in lower case, so errorSentence supplies the
    // capitalised form. It classifies the same error again and finds no sentence again.
    if (prefix.empty()) return errorSentence(error, languageCode);
    return std::string(prefix) + tryAgain(languageCode);
}

}  // namespace bramet
