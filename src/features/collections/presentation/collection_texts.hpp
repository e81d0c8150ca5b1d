/*
 * Supplies the user-visible wording for collections in English, Spanish and Italian, as constants
 * and as small functions that build sentences around a count or a name. The constants stay
 * unresolved until a caller hands them to pick() with the current messages, so one constant serves
 * the three languages. The functions resolve at once and return a plain string, which does not
 * follow a later language change. Sentences are joined from fragments that carry their own spaces,
 * and names go through quoted() so that each message uses the marks of its language.
 */
#pragma once

// Texts of the collection pill, sheets and the home selection bar in the
// three languages. Counts take the singular for exactly one. Any thread.

#include <cstdint>
#include <string>

#include "features/collections/domain/grouped_number.hpp"
#include "l10n/pick.hpp"

namespace bramet::collection_texts {

inline constexpr TriText kSheetTitle{"Collections", "Colecciones", "Raccolte"};
inline constexpr TriText kNew{"New", "Nueva", "Nuova"};
inline constexpr TriText kHint{"Long-press a collection to edit it", "Mantén pulsada una colección para editarla",
                               "Tieni premuta una raccolta per modificarla"};
inline constexpr TriText kSwitch{"Switch collection", "Cambiar colección", "Cambia raccolta"};
inline constexpr TriText kUndo{"Undo", "Deshacer", "Annulla"};

inline constexpr TriText kNewTitle{"New collection", "Nueva colección", "Nuova raccolta"};
inline constexpr TriText kEditTitle{"Edit collection", "Editar colección", "Modifica raccolta"};
inline constexpr TriText kDelete{"Delete", "Eliminar", "Elimina"};
inline constexpr TriText kName{"Name", "Nombre", "Nome"};
// The quotation marks are written into each text here, because a constant cannot call quoted();
// they have to match the marks it picks for the language.
inline constexpr TriText kDefaultNameHint{"Empty: \u201cMy scores\u201d", "Vac\u00edo: \u00abMis partituras\u00bb",
                                          "Vuoto: \u00abI miei spartiti\u00bb"};
inline constexpr TriText kNameHint{"E.g. Church choir", "Ej. Coro parroquial", "Es. Coro parrocchiale"};
inline constexpr TriText kNumbered{"Numbered songs", "Canciones numeradas", "Brani numerati"};
inline constexpr TriText kNumberedSubtitle{"Like a songbook: sorted by number",
                                           "Como en un cuadernillo: se ordenan por n\u00famero",
                                           "Come in un libretto: si ordinano per numero"};
inline constexpr TriText kCancel{"Cancel", "Cancelar", "Annulla"};
inline constexpr TriText kCreate{"Create", "Crear", "Crea"};
inline constexpr TriText kSave{"Save", "Guardar", "Salva"};
inline constexpr TriText kSaveFailed{"Could not save the collection", "No se pudo guardar la colecci\u00f3n",
                                     "Impossibile salvare la raccolta"};
inline constexpr TriText kDeleteFailed{"Could not delete the collection", "No se pudo eliminar la colecci\u00f3n",
                                       "Impossibile eliminare la raccolta"};

// Also the default label of EditorCollectionPill, which appends a colon and the collection's name
// for screen readers, so the wording must read well before one: “Move to another collection:
// Choir”.
inline constexpr TriText kMoveElsewhere{"Move to another collection", "Mover a otra colecci\u00f3n",
                                        "Sposta in un'altra raccolta"};
inline constexpr TriText kImportInto{"Import into the collection", "Importar en la colecci\u00f3n",
                                     "Importa nella raccolta"};
// Replaces moveTitle() when MoveToCollectionSheet is opened to choose an import target, where
// there is no song count to name.
inline constexpr TriText kImportIntoTitle{"Import into\u2026", "Importar en\u2026", "Importa in\u2026"};
inline constexpr TriText kMoveSetlistTitle{"Move the setlist to\u2026", "Mover la setlist a\u2026",
                                           "Sposta la scaletta in\u2026"};

inline constexpr TriText kAddToSetlist{"Add to Setlist", "A\u00f1adir a setlist", "Aggiungi a Scaletta"};
inline constexpr TriText kMoveFailed{"Could not move the songs", "No se pudieron mover las canciones",
                                     "Impossibile spostare i brani"};
inline constexpr TriText kDeleteSongsFailed{"Could not delete the songs", "No se pudieron eliminar las canciones",
                                            "Impossibile eliminare i brani"};

// Passed to runWithRetry as a TriText together with the messages provider, not as a picked string,
// so callers need not resolve the language at that point.
inline constexpr TriText kSwitchFailed{"Could not switch the collection", "No se pudo cambiar de colección",
                                      "Impossibile cambiare raccolta"};
inline constexpr TriText kUndoMoveFailed{"Could not move the songs back", "No se pudieron devolver las canciones",
                                         "Impossibile riportare indietro i brani"};
inline constexpr TriText kUndoDeleteFailed{"Could not bring the songs back", "No se pudieron recuperar las canciones",
                                           "Impossibile ripristinare i brani"};
inline constexpr TriText kUndoCollectionDeleteFailed{"Could not bring the collection back",
                                                     "No se pudo recuperar la colección",
                                                     "Impossibile ripristinare la raccolta"};

// Plain digits without grouping, so 1234 stays “1234”; deletingSongs() and deletedSongs() use
// groupedNumber with the locale's name instead.
inline std::string number(std::int64_t n) { return std::to_string(n); }

// "No songs", "1 song", "N songs".
inline std::string songCount(const AppLocalizations& l, std::int64_t n) {
    if (n == 0) return pick(l, {"No songs", "Ninguna canci\u00f3n", "Nessun brano"});
    if (n == 1) return pick(l, {"1 song", "1 canci\u00f3n", "1 brano"});
    // The plural fragments open with a space since the digits are put straight before them: 12
    // gives “12 songs”.
    return number(n) + pick(l, {" songs", " canciones", " brani"});
}

// “name” in English, «name» in Spanish and Italian.
inline std::string quoted(const AppLocalizations& l, const std::string& name) {
    // The comparison is exact: only “en” gets curly quotes, and any other locale name, such as
    // “en_US”, falls through to the guillemets.
    if (l.localeName() == "en") return "\u201c" + name + "\u201d";
    return "\u00ab" + name + "\u00bb";
}

// Quotes both names by the same rule, so Choir and My scores give: “Choir” deleted: its songs are
// in “My scores”.
inline std::string deletedMessage(const AppLocalizations& l, const std::string& name, const std::string& target) {
    return quoted(l, name) + pick(l, {" deleted: its songs are in ", " eliminada: sus canciones est\u00e1n en ",
                                      " eliminata: i brani sono in "}) +
           quoted(l, target);
}

// The singular drops the number altogether, while 0 takes the plural path. For 3 the parts join as
// “Move ” + “3” + “ songs to…”.
inline std::string moveTitle(const AppLocalizations& l, std::int64_t n) {
    if (n == 1) return pick(l, {"Move the song to\u2026", "Mover la canci\u00f3n a\u2026", "Sposta il brano in\u2026"});
    return pick(l, {"Move ", "Mover ", "Sposta "}) + number(n) +
           pick(l, {" songs to\u2026", " canciones a\u2026", " brani in\u2026"});
}

inline std::string nowIn(const AppLocalizations& l, const std::string& name) {
    return pick(l, {"Now in ", "Ahora en ", "Ora in "}) + quoted(l, name) + ".";
}

inline std::string movedSongs(const AppLocalizations& l, std::int64_t n, const std::string& name) {
    if (n == 1) return pick(l, {"Song moved to ", "Canci\u00f3n movida a ", "Brano spostato in "}) + quoted(l, name);
    return number(n) + pick(l, {" songs moved to ", " canciones movidas a ", " brani spostati in "}) + quoted(l, name);
}

// The plural needs two fragments because the count stands in the middle in all three languages;
// Italian also needs its “di” before the number.
inline std::string deletingSongs(const AppLocalizations& l, std::int64_t n) {
    if (n == 1) return pick(l, {"Deleting song\u2026", "Eliminando la canci\u00f3n\u2026", "Eliminazione della canzone\u2026"});
    const std::string m = groupedNumber(l.localeName(), n);
    return pick(l, {"Deleting ", "Eliminando ", "Eliminazione di "}) + m +
           pick(l, {" songs\u2026", " canciones\u2026", " canzoni\u2026"});
}

inline std::string deletedSongs(const AppLocalizations& l, std::int64_t n) {
    if (n == 1) return pick(l, {"Song deleted", "Canci\u00f3n eliminada", "Canzone eliminata"});
    return groupedNumber(l.localeName(), n) +
           pick(l, {" songs deleted", " canciones eliminadas", " canzoni eliminate"});
}

}  // namespace bramet::collection_texts
