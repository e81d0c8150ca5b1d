/*
 * Declares the longer text functions, which the matching source file defines, and defines the
 * short phrases inline in web_import_texts. Each phrase is worked out anew from the
 * AppLocalizations it is given, so a screen has to call again after a language change. Nearly all
 * go through pick() in the order English, Spanish, Italian; noResults compares the locale name
 * itself.
 */
#pragma once

// The web import's texts in the three languages. Main thread only.

#include <string>
#include <utility>

#include "l10n/app_localizations.hpp"
#include "l10n/pick.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/songs/domain/song_site.hpp"

namespace bramet {

// Title and message of a failure, naming `site` where it matters.
std::pair<std::string, std::string> ugErrorMessage(UgImportFailure failure, const AppLocalizations& l,
                                                   const SongSite& site = SongSite::ultimateGuitar);
// "Chords", "Tab"/"Tabs", "Bass"/"Bass Tabs", "Ukulele"/"Ukulele Chords" in
// the current language; any other type unchanged.
std::string ugTypeLabel(const std::string& type, const AppLocalizations& l);
// "1 version", "3 versions" by the language's plural rule.
std::string ugVersionCount(int count, const AppLocalizations& l);
// The description of a site on its card in the site sheet.
std::string songSiteDescription(const SongSite& site, const AppLocalizations& l);

namespace web_import_texts {

inline std::string back(const AppLocalizations& l) { return pick(l, {"Back", "Atrás", "Indietro"}); }
inline std::string searchHint(const AppLocalizations& l) {
    return pick(l, {"Search for a song...", "Busca una canción...", "Cerca una canzone..."});
}
// The title is added as it is, without quotes, after a prefix that ends in a space: "New version
// of Amazing Grace". An empty title leaves the prefix with its trailing space.
inline std::string versionOf(const AppLocalizations& l, const std::string& title) {
    return pick(l, {"New version of ", "Nueva versión de ", "Nuova versione di "}) + title;
}
inline std::string resetFilters(const AppLocalizations& l) { return pick(l, {"Reset", "Restablecer", "Reimposta"}); }
inline std::string idleTitle(const AppLocalizations& l) {
    return pick(l, {"Search for a song", "Busca una canción", "Cerca una canzone"});
}
// The site's name closes the line in all three languages, so one prefix per language is enough.
inline std::string idleLine(const AppLocalizations& l, const SongSite& site) {
    return pick(l, {"Find lyrics and chords from ", "Encuentra letras y acordes de ", "Trova testi e accordi da "}) +
           std::string(site.displayName());
}
// Takes the value as text and adds it unchanged: "404" gives "Code 404" or "Código 404". A caller
// with a number converts it first.
inline std::string code(const AppLocalizations& l, const std::string& value) {
    return pick(l, {"Code ", "Código ", "Codice "}) + value;
}
inline std::string retry(const AppLocalizations& l) { return pick(l, {"Retry", "Reintentar", "Riprova"}); }
inline std::string noExactMatch(const AppLocalizations& l) {
    return pick(l, {"No exact match. These are the closest results.",
                    "Ningún resultado exacto. Estos son los más parecidos.",
                    "Nessun risultato esatto. Questi sono i più simili."});
}
// Two values sit inside the sentence and the quotes vary, so each language builds its own: for the
// query abc, «abc» in Italian and Spanish, curly double quotes in English. Any locale name other
// than "it" or "es" falls through to English. The local `code` hides the function of that name
// above.
inline std::string noResults(const AppLocalizations& l, const std::string& site, const std::string& query) {
    const std::string code = l.localeName();
    if (code == "it") return "Nessun risultato su " + site + " per «" + query + "»";
    if (code == "es") return "Sin resultados en " + site + " para «" + query + "»";
    return "No results on " + site + " for \u201c" + query + "\u201d";
}
inline std::string searchAnotherSite(const AppLocalizations& l) {
    return pick(l, {"Search another site", "Buscar en otro sitio", "Cerca su un altro sito"});
}
// Lower case on purpose of its use as a small tag; the sheet on the same subject has its own
// capitalised title.
inline std::string lyricsOnlyPill(const AppLocalizations& l) {
    return pick(l, {"lyrics only", "solo letra", "solo testo"});
}
inline std::string selectVersion(const AppLocalizations& l) {
    return pick(l, {"Select Version", "Seleccionar versión", "Seleziona versione"});
}
// Takes no site because the name Classic Country is written into each translation, so it fits that
// site alone.
inline std::string indexCompleting(const AppLocalizations& l) {
    return pick(l, {"The song index of Classic Country is still being completed: more songs appear over the coming "
                    "days.",
                    "El índice de canciones de Classic Country aún se está completando: aparecerán más canciones en "
                    "los próximos días.",
                    "L'indice dei brani di Classic Country è ancora in completamento: altri brani compariranno nei "
                    "prossimi giorni."});
}
// The key is part of the text: if the shortcut changes, all three strings have to change with it.
inline std::string refreshResults(const AppLocalizations& l) {
    return pick(l, {"Search again (F5)", "Buscar de nuevo (F5)", "Cerca di nuovo (F5)"});
}
inline std::string changeSite(const AppLocalizations& l) { return pick(l, {"Change site", "Cambiar sitio", "Cambia sito"}); }

}  // namespace web_import_texts

}  // namespace bramet
