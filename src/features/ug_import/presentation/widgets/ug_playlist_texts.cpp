/*
 * Turns each text the playlist import and its hint card show into a string in the language of the
 * AppLocalizations passed in. Fixed texts hand an English, Spanish, Italian triple, always in that
 * order, to pick. Texts with a number mostly go through counted, which chooses the zero, one or
 * many form before filling in the number. The two setlist titles that carry a name compare the
 * locale code themselves. Nothing is cached, so a caller must ask again after a language change to
 * get the new wording.
 */
#include "features/ug_import/presentation/widgets/ug_playlist_texts.hpp"

#include "l10n/pick.hpp"

namespace bramet::playlist_texts {

namespace {

// Chooses the form by n, then lets pick choose the language within it. The placeholder is replaced
// only in the many form, so the zero and one forms must spell out their number or leave it out.
// With the songCount triples in English, 0 gives "No songs", 1 gives "1 song" and 5 turns "{n}
// songs" into "5 songs". A negative n would take the many form and keep its sign.
std::string counted(const AppLocalizations& l, int n, const TriText& zero, const TriText& one, const TriText& many) {
    // The English text alone decides whether a zero form exists, so a triple with its English part
    // left empty counts as absent even if the others are filled. Without one, 0 falls through to
    // the many form.
    if (n == 0 && !zero.en.empty()) return pick(l, zero);
    if (n == 1) return pick(l, one);
    std::string text = pick(l, many);
    // Only the first placeholder is replaced, and a many form without one is returned as it is.
    // The 3 in the replace below is the length of "{n}", so both must change together.
    const auto at = text.find("{n}");
    if (at != std::string::npos) text.replace(at, 3, std::to_string(n));
    return text;
}

}  // namespace

std::string back(const AppLocalizations& l) { return pick(l, {"Back", "Atrás", "Indietro"}); }
std::string loading(const AppLocalizations& l) {
    return pick(l, {"Reading the playlist…", "Leyendo la playlist…", "Leggo la playlist…"});
}
std::string sourceLabel(const AppLocalizations& l) {
    return pick(l, {"Ultimate Guitar playlist", "Playlist de Ultimate Guitar", "Playlist di Ultimate Guitar"});
}
// Covers all three forms, so an empty playlist reads "No songs" and never "0 songs".
std::string songCount(const AppLocalizations& l, int n) {
    return counted(l, n, {"No songs", "Ninguna canción", "Nessun brano"}, {"1 song", "1 canción", "1 brano"},
                   {"{n} songs", "{n} canciones", "{n} brani"});
}
// The name sits in the middle of the sentence, so each language builds its own string instead of
// going through pick. The name is inserted unchanged: an empty one leaves empty quotation marks,
// and a name that contains "{n}" stays as typed because counted is not involved.
std::string setlistSwitchTitle(const AppLocalizations& l, const std::string& name) {
    // The code is compared whole, so only exactly "it" or "es" selects those languages and every
    // other value gets English. A further language needs its own branch here and in
    // setlistMadeTitle.
    const std::string code = l.localeName();
    if (code == "it") return "Crea la scaletta «" + name + "»";
    if (code == "es") return "Crear la setlist «" + name + "»";
    return "Create the setlist “" + name + "”";
}
std::string setlistSwitchSubtitle(const AppLocalizations& l) {
    return pick(l, {"In the same order as the playlist", "En el mismo orden que la playlist",
                    "Nello stesso ordine della playlist"});
}
// Follows the same locale branches and quotation marks as setlistSwitchTitle, so the card keeps
// its look when it changes from offer to result; edit the two together.
std::string setlistMadeTitle(const AppLocalizations& l, const std::string& name) {
    const std::string code = l.localeName();
    if (code == "it") return "Scaletta «" + name + "» creata";
    if (code == "es") return "Setlist «" + name + "» creada";
    return "Setlist “" + name + "” created";
}
std::string setlistMadeSubtitle(const AppLocalizations& l) {
    return pick(l, {"With the songs of this import, in the same order as the playlist",
                    "Con las canciones de esta importación, en el mismo orden que la playlist",
                    "Con i brani di questo import, nello stesso ordine della playlist"});
}
std::string setlistSkippedTitle(const AppLocalizations& l) {
    return pick(l, {"No setlist created", "No se creó ninguna setlist", "Nessuna scaletta creata"});
}
std::string setlistSkippedSubtitle(const AppLocalizations& l) {
    return pick(l, {"The songs are in your library", "Las canciones están en tu biblioteca",
                    "I brani sono nella tua libreria"});
}
// The empty first triple means there is no zero form, so 0 reads "0 selected" through the many
// form.
std::string selectedCount(const AppLocalizations& l, int n) {
    return counted(l, n, {}, {"1 selected", "1 seleccionado", "1 selezionato"},
                   {"{n} selected", "{n} seleccionados", "{n} selezionati"});
}
// The joining word carries its own spaces on both sides; dropping them would run the numbers
// together. For 3 and 12 the result is "3 of 12" in English and "3 di 12" in Italian. Neither
// number is checked or limited here.
std::string progress(const AppLocalizations& l, int processed, int selected) {
    return std::to_string(processed) + pick(l, {" of ", " de ", " di "}) + std::to_string(selected);
}
std::string importedCount(const AppLocalizations& l, int n) {
    return counted(l, n, {"No songs imported", "Ninguna canción importada", "Nessun brano importato"},
                   {"1 song imported", "1 canción importada", "1 brano importato"},
                   {"{n} songs imported", "{n} canciones importadas", "{n} brani importati"});
}
// Has no zero form: 0 would read "0 were already in your library", so a caller that wants no line
// for 0 has to leave it out itself.
std::string alreadyInLibraryCount(const AppLocalizations& l, int n) {
    return counted(l, n, {},
                   {"1 was already in your library", "1 ya estaba en la biblioteca", "1 era già in libreria"},
                   {"{n} were already in your library", "{n} ya estaban en la biblioteca", "{n} erano già in libreria"});
}
std::string selectAll(const AppLocalizations& l) { return pick(l, {"Select all", "Seleccionar todo", "Seleziona tutto"}); }
std::string deselectAll(const AppLocalizations& l) {
    return pick(l, {"Deselect all", "Deseleccionar todo", "Deseleziona tutto"});
}
std::string noteInLibrary(const AppLocalizations& l) {
    return pick(l, {"Already in your library", "Ya en la biblioteca", "Già in libreria"});
}
std::string noteUnsupported(const AppLocalizations& l) {
    return pick(l, {"Can't be imported", "No se puede importar", "Non importabile"});
}
std::string noteFailed(const AppLocalizations& l) { return pick(l, {"Failed", "Fallida", "Non riuscito"}); }
std::string markImported(const AppLocalizations& l) { return pick(l, {"Imported", "Importada", "Importato"}); }
// The button's label doubles as its hint: with n at 0 it says that nothing is selected instead of
// offering an import of 0 songs. For 1 it reads "Import 1 song", for 7 "Import 7 songs".
std::string importButton(const AppLocalizations& l, int n) {
    return counted(l, n, {"No songs selected", "Ninguna canción elegida", "Nessun brano scelto"},
                   {"Import 1 song", "Importar 1 canción", "Importa 1 brano"},
                   {"Import {n} songs", "Importar {n} canciones", "Importa {n} brani"});
}
std::string stop(const AppLocalizations& l) { return pick(l, {"Stop", "Detener", "Interrompi"}); }
std::string resume(const AppLocalizations& l) { return pick(l, {"Resume", "Reanudar", "Riprendi"}); }
std::string done(const AppLocalizations& l) { return pick(l, {"Done", "Hecho", "Fine"}); }
std::string openSetlist(const AppLocalizations& l) {
    return pick(l, {"Open the setlist", "Abrir la setlist", "Apri la scaletta"});
}
std::string retry(const AppLocalizations& l) { return pick(l, {"Retry", "Reintentar", "Riprova"}); }
std::string linkGoneTitle(const AppLocalizations& l) {
    return pick(l, {"This link no longer works", "El enlace ya no funciona", "Il link non funziona più"});
}
std::string linkGoneMessage(const AppLocalizations& l) {
    return pick(l, {"Share the playlist again from the Ultimate Guitar app and try again.",
                    "Vuelve a compartir la playlist desde la app de Ultimate Guitar e inténtalo de nuevo.",
                    "Condividi di nuovo la playlist dall'app di Ultimate Guitar e riprova."});
}
std::string sharingOffTitle(const AppLocalizations& l) {
    return pick(l, {"Playlist not found", "Playlist no encontrada", "Playlist non trovata"});
}
std::string sharingOffMessage(const AppLocalizations& l) {
    return pick(l, {"Link sharing is off for this playlist on the Ultimate Guitar website. Turn it on, or share the "
                    "playlist from the app, and try again.",
                    "Compartir por enlace está desactivado para esta playlist en la web de Ultimate Guitar. "
                    "Actívalo, o comparte la playlist desde la app, e inténtalo de nuevo.",
                    "La condivisione tramite link è disattivata per questa playlist sul sito di Ultimate Guitar. "
                    "Attivala, o condividi la playlist dall'app, e riprova."});
}
std::string leaveTitle(const AppLocalizations& l) {
    return pick(l, {"Stop the import?", "¿Detener la importación?", "Interrompere l'import?"});
}
// Makes two promises the import has to keep: stopping leaves the songs imported so far in the
// library, and opening the same link again offers the rest.
std::string leaveMessage(const AppLocalizations& l) {
    return pick(l, {"Songs already imported stay in your library. You can import the rest by opening the link again.",
                    "Las canciones ya importadas se quedan en la biblioteca. Las demás las importas volviendo a abrir "
                    "el enlace.",
                    "I brani già importati restano in libreria. Gli altri li importi riaprendo il link."});
}
std::string leaveKeep(const AppLocalizations& l) {
    return pick(l, {"Keep importing", "Seguir importando", "Continua l'import"});
}
// Holds the same words as stop but is kept apart, so the dialog's answer can be reworded without
// touching the other button.
std::string leaveStop(const AppLocalizations& l) { return pick(l, {"Stop", "Detener", "Interrompi"}); }

std::string hintTitle(const AppLocalizations& l) {
    return pick(l, {"Bring a whole playlist", "Trae una playlist entera", "Porta una playlist intera"});
}
// Names two places to paste, the card and the search field, so the wording depends on both
// accepting a playlist link.
std::string hintText(const AppLocalizations& l) {
    return pick(l, {"Open the playlist on Ultimate Guitar, copy the playlist's link and paste it here or in the "
                    "search field.",
                    "Abre la playlist en Ultimate Guitar, copia el enlace de la playlist y pégalo aquí o en el campo "
                    "de búsqueda.",
                    "Apri la playlist su Ultimate Guitar, copia il link della playlist e incollalo qui o nel campo di "
                    "ricerca."});
}
std::string hintOpen(const AppLocalizations& l) {
    return pick(l, {"Open Ultimate Guitar", "Abrir Ultimate Guitar", "Apri Ultimate Guitar"});
}
std::string hintCollapse(const AppLocalizations& l) {
    return pick(l, {"Collapse the guide", "Reducir la guía", "Riduci la guida"});
}
// Matches sourceLabel in English and Spanish but not in Italian, which has "da" here and "di"
// there, so one can't stand in for the other.
std::string hintCompactLabel(const AppLocalizations& l) {
    return pick(l, {"Ultimate Guitar playlist", "Playlist de Ultimate Guitar", "Playlist da Ultimate Guitar"});
}
std::string hintShowGuide(const AppLocalizations& l) {
    return pick(l, {"Show the guide", "Mostrar la guía", "Mostra la guida"});
}
std::string hintOpenShort(const AppLocalizations& l) { return pick(l, {"Open", "Abrir", "Apri"}); }
std::string hintPaste(const AppLocalizations& l) {
    return pick(l, {"Paste the link", "Pegar el enlace", "Incolla il link"});
}
// Mentions songs as well as playlists because the card's paste accepts either kind of link.
std::string hintNoLink(const AppLocalizations& l) {
    return pick(l, {"There is no Ultimate Guitar playlist or song link in the clipboard.",
                    "En el portapapeles no hay ningún enlace a una playlist o a una canción de Ultimate Guitar.",
                    "Negli appunti non c'è il link di una playlist o di un brano di Ultimate Guitar."});
}
std::string hintCannotOpen(const AppLocalizations& l) {
    return pick(l, {"Can't open Ultimate Guitar.", "No puedo abrir Ultimate Guitar.",
                    "Non riesco ad aprire Ultimate Guitar."});
}

}  // namespace bramet::playlist_texts
