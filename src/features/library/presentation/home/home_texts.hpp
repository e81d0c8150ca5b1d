/*
 * Supplies the home screen's wording as small functions that take the current localizations and
 * return the text for that language. Each list given to pick() has its entries in the order
 * English, Spanish, Italian, and a new text must keep that order. Nothing is cached, so a caller
 * has to ask again after a language change. Messages with numbers are joined from translated
 * pieces around the digits, and the spaces at the joins belong to the pieces.
 */
#pragma once

// The home screen's own texts in the three languages.

#include <string>

#include "l10n/pick.hpp"

namespace bramet::home_texts {

inline std::string statistics(const AppLocalizations& l) {
    return pick(l, {"Statistics", "Estadísticas", "Statistiche"});
}
inline std::string settings(const AppLocalizations& l) { return pick(l, {"Settings", "Ajustes", "Impostazioni"}); }
// Ends in a space because the error detail is meant to follow directly.
inline std::string errorPrefix(const AppLocalizations& l) { return pick(l, {"Error: ", "Error: ", "Errore: "}); }
// The capitals are part of the text itself, so a reworded caption must be typed in capitals in
// each language.
inline std::string resumeCaption(const AppLocalizations& l) {
    return pick(l, {"PICK UP WHERE YOU LEFT OFF", "RETOMA DONDE LO DEJASTE", "RIPRENDI DA DOV'ERI"});
}

// The welcome of an empty library.
inline std::string welcomeTitle(const AppLocalizations& l) {
    return pick(l, {"Let's start with your music", "Empecemos por tu música", "Iniziamo dalla tua musica"});
}
inline std::string welcomeSubtitle(const AppLocalizations& l) {
    return pick(l, {"Choose where to start", "Elige por dónde empezar", "Scegli da dove partire"});
}
inline std::string bringTitle(const AppLocalizations& l) {
    return pick(l, {"Bring your songs", "Trae tus canciones", "Porta i tuoi brani"});
}
inline std::string bringText(const AppLocalizations& l) {
    return pick(l, {"From MobileSheets, OnSong, LinkeSoft Songbook or a folder of ChordPro files",
                    "Desde MobileSheets, OnSong, LinkeSoft Songbook o una carpeta de archivos ChordPro",
                    "Da MobileSheets, OnSong, LinkeSoft Songbook o una cartella di file ChordPro"});
}
inline std::string addTitle(const AppLocalizations& l) {
    return pick(l, {"Add a song", "Añade una canción", "Aggiungi un brano"});
}
inline std::string addText(const AppLocalizations& l) {
    return pick(l, {"From a ChordPro file or a PDF, or type it",
                    "Desde un archivo ChordPro o un PDF, o escríbela tú",
                    "Da un file ChordPro o un PDF, o scrivilo tu"});
}
inline std::string exampleTitle(const AppLocalizations& l) {
    return pick(l, {"Try an example song", "Prueba una canción de ejemplo", "Prova un brano di esempio"});
}
// Tells the user that the song stays out of the library, so this wording has to change if opening
// the example ever starts to add it.
inline std::string exampleText(const AppLocalizations& l) {
    return pick(l, {"Amazing Grace, to try chords, transposing and scrolling. It isn't added to your library",
                    "Amazing Grace, para probar acordes, transposición y desplazamiento. No se añade a tu biblioteca",
                    "Amazing Grace, per provare accordi, trasposizione e scorrimento. Non entra in libreria"});
}

// Notices of a batch cover fetch.
inline std::string coverFetchStarted(const AppLocalizations& l, int total) {
    // One song gets a whole sentence of its own, since the noun and the article change with the
    // number in all three languages. Any other total, 0 included, takes the plural form below.
    if (total == 1) {
        return pick(l, {"Looking for one song's cover", "Buscando la portada de una canción",
                        "Cerco la copertina di un brano"});
    }
    const std::string n = std::to_string(total);
    // A total of 12 gives "Looking for covers for 12 songs" in English; the number sits between
    // two separately picked pieces, so every language must keep it in that place.
    return pick(l, {"Looking for covers for ", "Buscando las portadas de ", "Cerco le copertine di "}) + n +
           pick(l, {" songs", " canciones", " brani"});
}
inline std::string stop(const AppLocalizations& l) { return pick(l, {"Stop", "Detener", "Interrompi"}); }
// With 3 successes and 1 failure the English text reads "Covers fetched: 3 new. 1 not retrieved."
// Both counts are shown even at 0, and the wording around them doesn't adapt to a count of one.
inline std::string coverFetchCompleted(const AppLocalizations& l, int successes, int failures) {
    return pick(l, {"Covers fetched: ", "Portadas obtenidas: ", "Copertine recuperate: "}) +
           std::to_string(successes) + pick(l, {" new. ", " nuevas. ", " nuove. "}) + std::to_string(failures) +
           pick(l, {" not retrieved.", " no obtenidas.", " non recuperate."});
}
inline std::string coverFetchNothingToDo(const AppLocalizations& l) {
    return pick(l, {"All available cover art has already been fetched.",
                    "Ya se han obtenido todas las portadas disponibles.",
                    "Tutte le copertine disponibili sono già state recuperate."});
}
inline std::string coverFetchFailedTitle(const AppLocalizations& l) {
    return pick(l, {"Fetch failed", "Error al obtener", "Recupero fallito"});
}
inline std::string coverFetchFailedText(const AppLocalizations& l) {
    return pick(l, {"The cover fetch could not be completed.", "No se pudo completar la obtención de las portadas.",
                    "Non è stato possibile completare il recupero delle copertine."});
}
inline std::string cancel(const AppLocalizations& l) { return pick(l, {"Cancel", "Cancelar", "Annulla"}); }
inline std::string retry(const AppLocalizations& l) { return pick(l, {"Retry", "Reintentar", "Riprova"}); }

}  // namespace bramet::home_texts
