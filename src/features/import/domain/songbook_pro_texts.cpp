/*
 * Gives the SongBook Pro import its sentences in three languages. Each function hands its
 * wordings, in the fixed order English, Spanish, Italian, to the given `ImportTexts`, which picks
 * one by its language, so a new text must keep that order. Typed read failures and skip reasons
 * become text through a switch, and numbers are put into the sentence before the pick. Nothing is
 * kept between calls.
 */
#include "features/import/domain/songbook_pro_texts.hpp"

namespace bramet::songbook_pro_texts {

std::string reading(const ImportTexts& t) {
    return t({"Reading the SongBook Pro backup…", "Leyendo la copia de SongBook Pro…",
              "Lettura del backup SongBook Pro…"});
}

std::string errorMessage(const ImportTexts& t, SongbookProImportErrorType type) {
    using E = SongbookProImportErrorType;
    // There is no default, so a compiler that warns about unhandled enumerators can point out a
    // type added without a sentence.
    switch (type) {
        case E::fileNotFound:
            return t({"The selected file is no longer available.", "El archivo seleccionado ya no está disponible.",
                      "Il file selezionato non è più disponibile."});
        case E::fileTooLarge:
            return t({"The backup is too large to import safely.",
                      "La copia es demasiado grande para importarla con seguridad.",
                      "Il backup è troppo grande per essere importato in sicurezza."});
        case E::invalidArchive:
            return t({"This is not a valid SongBook Pro backup.", "El archivo no es una copia de SongBook Pro válida.",
                      "Il file non è un backup SongBook Pro valido."});
        case E::missingData:
            return t({"The backup does not contain library data.", "A la copia le faltan los datos de la biblioteca.",
                      "Nel backup mancano i dati della libreria."});
        case E::corruptedData:
            return t({"The backup integrity check failed.", "La comprobación de integridad de la copia ha fallado.",
                      "Il controllo di integrità del backup non è riuscito."});
        case E::unsupportedVersion:
            return t({"This SongBook Pro backup version is not supported yet.",
                      "Esta versión de la copia de SongBook Pro aún no es compatible.",
                      "Questa versione del backup SongBook Pro non è ancora supportata."});
        case E::invalidData:
            return t({"The SongBook Pro backup data cannot be read.",
                      "Los datos de la copia de SongBook Pro no se pueden leer.",
                      "I dati del backup SongBook Pro non sono leggibili."});
    }
    // Only a value outside the enumerators gets here, for instance one made by a cast; it gets the
    // same general sentence as an untyped failure. The return also keeps the function from running
    // off its end, which would be undefined behaviour.
    return couldNotComplete(t);
}

std::string couldNotComplete(const ImportTexts& t) {
    return t({"The SongBook Pro import could not be completed.",
              "No se pudo completar la importación desde SongBook Pro.",
              "Non è stato possibile completare l'importazione da SongBook Pro."});
}

std::string nothingToImport(const ImportTexts& t) {
    return t({"The backup contains no importable songs or setlists.",
              "La copia no contiene canciones ni setlists importables.",
              "Il backup non contiene brani o scalette importabili."});
}

std::string skipReason(const ImportTexts& t, SongbookProSkipReason reason) {
    switch (reason) {
        case SongbookProSkipReason::unsupportedType:
            return t({"Song type not supported", "Tipo de canción no compatible", "Tipo di brano non supportato"});
        case SongbookProSkipReason::missingPdf:
            return t({"PDF missing from the backup", "Falta el PDF en la copia", "PDF mancante nel backup"});
        case SongbookProSkipReason::missingTitleOrContent:
            return t({"No title or no text", "Sin título o sin texto", "Senza titolo o senza testo"});
        case SongbookProSkipReason::tooLong:
            return t({"Too long to import", "Demasiado larga para importarla", "Troppo lungo da importare"});
    }
    // A value outside the enumerators gives an empty string, unlike `errorMessage`, which falls
    // back on a full sentence.
    return {};
}

std::string songsPastLimit(const ImportTexts& t, std::size_t songs, std::size_t limit) {
    // Both numbers become plain digits once and serve all three sentences. With songs = 120 and
    // limit = 5000 the English one reads "120 more songs: one import takes at most 5000". `songs`
    // is the number left over, not the backup's total.
    const std::string n = std::to_string(songs);
    const std::string max = std::to_string(limit);
    return t({n + " more songs: one import takes at most " + max,
              n + " canciones más: una importación admite como mucho " + max,
              n + " brani in più: un'importazione ne accoglie al massimo " + max});
}

std::string versionLabel(const ImportTexts& t) { return t({"From SongbookPro", "De SongbookPro", "Da SongbookPro"}); }

}  // namespace bramet::songbook_pro_texts
