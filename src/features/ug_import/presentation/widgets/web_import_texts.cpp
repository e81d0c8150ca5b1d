/*
 * Turns failures, song types, version counts and sites into text for the user. The functions keep
 * no state and return new strings, so text already on screen changes language only when the caller
 * asks again. Translations go to pick() in the fixed order English, Spanish, Italian; swapping two
 * of them would show the wrong language without any error.
 */
#include "features/ug_import/presentation/widgets/web_import_texts.hpp"

namespace bramet {

// The first string is the title, the second the message. Offline and unknown failures leave the
// site out, since neither can be put down to it; the other cases name it in the title or in the
// message.
std::pair<std::string, std::string> ugErrorMessage(UgImportFailure failure, const AppLocalizations& l,
                                                   const SongSite& site) {
    const std::string name(site.displayName());
    // Used by the offline case alone. The other cases must not borrow it, because they would send
    // the user to check a connection that is not the cause.
    const std::string retryMessage = pick(l, {"Check your connection and try again.",
                                              "Comprueba tu conexión y vuelve a intentarlo.",
                                              "Controlla la connessione e riprova."});
    // There is no default label, so a compiler that checks enum switches can point out a new
    // failure that has no text yet.
    switch (failure) {
        case UgImportFailure::offline:
            return {pick(l, {"No connection", "Sin conexión", "Nessuna connessione"}), retryMessage};
        case UgImportFailure::siteUnavailable:
            return {name + pick(l, {" is not responding", " no responde", " non risponde"}),
                    pick(l, {"The site is down right now, not your connection. Try again in a while.",
                             "Es el sitio el que está caído, no tu conexión. Vuelve a intentarlo más tarde.",
                             "È il sito a essere giù, non la tua connessione. Riprova più tardi."})};
        case UgImportFailure::blocked:
            return {name + pick(l, {" refused the request", " ha rechazado la solicitud", " ha rifiutato la richiesta"}),
                    pick(l, {"Too many requests, or the site is blocking the app. Wait a few minutes, or open the "
                             "song in your browser.",
                             "Demasiadas solicitudes, o el sitio está bloqueando la app. Espera unos minutos o abre "
                             "la canción en el navegador.",
                             "Troppe richieste, oppure il sito sta bloccando l'app. Aspetta qualche minuto, o apri il "
                             "brano nel browser."})};
        // The site's name starts the second sentence of the message, so the first part ends in a
        // space: "…could not read it. X changed something…" for a site X.
        case UgImportFailure::structureChanged:
            return {pick(l, {"Import is not working", "La importación no funciona", "L'importazione non funziona"}),
                    pick(l, {"The page loaded but Bramet could not read it. ",
                             "La página se ha cargado, pero Bramet no ha podido leerla. ",
                             "La pagina si è caricata ma Bramet non è riuscito a leggerla. "}) +
                        name +
                        pick(l, {" changed something: open the song in your browser for now.",
                                 " ha cambiado algo: por ahora abre la canción en el navegador.",
                                 " ha cambiato qualcosa: per ora apri il brano nel browser."})};
        case UgImportFailure::songRemoved:
            return {pick(l, {"Song not available", "Canción no disponible", "Brano non disponibile"}),
                    name + pick(l, {" removed this song at the request of its rights holders. Try another version "
                                    "from the list.",
                                    " ha retirado esta canción a petición de sus titulares de derechos. Prueba otra "
                                    "versión de la lista.",
                                    " ha tolto questo brano su richiesta di chi ne ha i diritti. Prova un'altra "
                                    "versione dall'elenco."})};
        case UgImportFailure::unknown:
            // Not the connection's fault as far as anyone knows: no advice to check it.
            return {pick(l, {"Something went wrong", "Algo ha salido mal", "Qualcosa è andato storto"}),
                    pick(l, {"Try again, or open the song in your browser.",
                             "Inténtalo de nuevo o abre la canción en el navegador.",
                             "Riprova, oppure apri il brano nel browser."})};
    }
    // Reached only by a value without a case above; it gives an empty title and message instead of
    // running off the end of the function.
    return {"", ""};
}

// The match is exact and case-sensitive: "Bass Tabs" becomes "Basso" in Italian, while "bass tabs"
// would come back as it is. Types not listed stay readable but untranslated, and an empty type
// stays empty.
std::string ugTypeLabel(const std::string& type, const AppLocalizations& l) {
    if (type == "Chords") return pick(l, {"Chords", "Acordes", "Accordi"});
    if (type == "Tabs" || type == "Tab") return pick(l, {"Tabs", "Tablaturas", "Tablatura"});
    if (type == "Bass Tabs" || type == "Bass") return pick(l, {"Bass", "Bajo", "Basso"});
    if (type == "Ukulele Chords" || type == "Ukulele") return pick(l, {"Ukulele", "Ukelele", "Ukulele"});
    return type;
}

// Only 1 takes the singular, so 0 gives "0 versions", "0 versiones" or "0 versioni".
std::string ugVersionCount(int count, const AppLocalizations& l) {
    if (count == 1) return pick(l, {"1 version", "1 versión", "1 versione"});
    return std::to_string(count) + pick(l, {" versions", " versiones", " versioni"});
}

// A site without a branch of its own gets the last text, "All languages · all genres". A newly
// added site therefore needs a branch unless that description is true of it.
std::string songSiteDescription(const SongSite& site, const AppLocalizations& l) {
    if (site == SongSite::worshipTogether)
        return pick(l, {"English · worship songs", "Inglés · música de alabanza", "Inglese · canti di chiesa"});
    if (site == SongSite::accordiSpartiti)
        return pick(l, {"Italian · all genres", "Italiano · todos los géneros", "Italiano · tutti i generi"});
    if (site == SongSite::classicCountry)
        return pick(l, {"English · country, gospel, bluegrass", "Inglés · country, gospel, bluegrass",
                        "Inglese · country, gospel, bluegrass"});
    if (site == SongSite::chordie)
        return pick(l, {"English · all genres", "Inglés · todos los géneros", "Inglese · tutti i generi"});
    return pick(l, {"All languages · all genres", "Todos los idiomas · todos los géneros",
                    "Tutte le lingue · tutti i generi"});
}

}  // namespace bramet
