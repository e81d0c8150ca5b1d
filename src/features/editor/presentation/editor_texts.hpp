/*
 * Supplies the editor's captions, hints, notices and error prefixes by passing a text in three
 * languages to pick along with the caller's AppLocalizations. The order inside the braces is fixed
 * as English, Spanish, Italian, and a swapped entry would still compile. The functions keep no
 * state, so a widget holds the string it was built with until its caller asks again. Texts that
 * end in a colon and a space are prefixes that expect a reason or a list after them. Texts that
 * take a number or a title are joined from pieces, and the spaces and quotes inside those pieces
 * are part of the result.
 */
#pragma once

// The song editor's own texts in English, Spanish and Italian. Main thread only.

#include <string>
#include <string_view>

#include "l10n/pick.hpp"

namespace bramet::editor_texts {

inline std::string hint(const AppLocalizations& l) {
    return pick(l, {"Type or paste the lyrics and chords here...",
                    "Escribe o pega aquí la letra y los acordes de la canción...",
                    "Scrivi o incolla qui il testo e gli accordi del brano..."});
}
// The trailing space belongs to the text, so a reason can be appended directly; keep it in all
// three languages.
inline std::string cannotConvert(const AppLocalizations& l) {
    return pick(l, {"Cannot convert: ", "No se puede convertir: ", "Impossibile convertire: "});
}
inline std::string chordsConverted(const AppLocalizations& l) {
    return pick(l, {"Chords converted", "Acordes convertidos", "Accordi convertiti"});
}
inline std::string movedToFields(const AppLocalizations& l) {
    return pick(l, {"Moved to the fields: ", "Pasados a los campos: ", "Passati ai campi: "});
}
inline std::string fieldsChanged(const AppLocalizations& l) {
    return pick(l, {"Fields changed: ", "Campos cambiados: ", "Campi cambiati: "});
}
inline std::string capo(const AppLocalizations& l) { return pick(l, {"Capo", "Cejilla", "Capotasto"}); }
inline std::string listen(const AppLocalizations& l) { return pick(l, {"Listen", "Escucha", "Ascolto"}); }
// Each translation starts with the space that parts it from the number: 3 gives "3 listenings", "3
// grabaciones" or "3 ascolti".
inline std::string listenings(const AppLocalizations& l, std::size_t n) {
    return std::to_string(n) + pick(l, {" listenings", " grabaciones", " ascolti"});
}
inline std::string addTag(const AppLocalizations& l) { return pick(l, {"Label", "Etiqueta", "Etichetta"}); }
inline std::string removeTag(const AppLocalizations& l) {
    return pick(l, {"Remove label", "Quitar etiqueta", "Rimuovi etichetta"});
}
// Kept to an abbreviation because it labels a field only 84 pixels wide. Spanish uses the ordinal
// sign and Italian the degree sign; they look alike but are different characters.
inline std::string bookletNumber(const AppLocalizations& l) { return pick(l, {"No.", "N.º", "N°"}); }
// The sentence is built around the number and the title, with three picks that must agree on
// language order. For 12 and "Ave" English gives 12 is already “Ave” and Spanish gives El 12 ya es
// «Ave»; the first piece is empty in English because the sentence there starts with the number.
inline std::string bookletTaken(const AppLocalizations& l, const std::string& number, const std::string& title) {
    return pick(l, {"", "El ", "Il "}) + number + pick(l, {" is already “", " ya es «", " è già «"}) + title +
           pick(l, {"”", "»", "»"});
}
// The opening and closing quotes come from separate picks, so a change of quote style in one has
// to be made in the other as well.
inline std::string addedToSetlist(const AppLocalizations& l, const std::string& title) {
    return pick(l, {"Added “", "Añadida «", "Aggiunto «"}) + title + pick(l, {"”", "»", "»"});
}
inline std::string notAddedToSetlist(const AppLocalizations& l) {
    return pick(l, {"It was not added to the setlist: ", "No se añadió a la setlist: ", "Non è stato aggiunto alla scaletta: "});
}
inline std::string errorPrefix(const AppLocalizations& l) { return pick(l, {"Error: ", "Error: ", "Errore: "}); }
// Shared by the bar of a deleted song and by the notice shown after the song details change, so
// the wording has to fit both.
inline std::string undo(const AppLocalizations& l) { return pick(l, {"Undo", "Deshacer", "Annulla"}); }
inline std::string redo(const AppLocalizations& l) { return pick(l, {"Redo", "Rehacer", "Ripeti"}); }
inline std::string back(const AppLocalizations& l) { return pick(l, {"Back", "Atrás", "Indietro"}); }
inline std::string save(const AppLocalizations& l) { return pick(l, {"Save", "Guardar", "Salva"}); }
inline std::string editTitle(const AppLocalizations& l) { return pick(l, {"Edit", "Editar", "Modifica"}); }
// A complete message with no colon, unlike couldNotSave, so nothing is meant to be joined to it.
inline std::string couldNotLoad(const AppLocalizations& l) {
    return pick(l, {"Could not load score", "No se ha podido cargar la partitura", "Impossibile caricare lo spartito"});
}
// ChordPro is the name of the format and stays the same in every language, so only the visual mode
// goes through pick.
inline std::string modeName(const AppLocalizations& l, bool visual) {
    return visual ? pick(l, {"Visual", "Visual", "Visuale"}) : std::string("ChordPro");
}
inline std::string closeEditing(const AppLocalizations& l) { return pick(l, {"Close", "Cerrar", "Chiudi"}); }
inline std::string editChord(const AppLocalizations& l) {
    return pick(l, {"Edit chord", "Editar acorde", "Modifica accordo"});
}
inline std::string showChords(const AppLocalizations& l) {
    return pick(l, {"Show chords", "Mostrar acordes", "Mostra accordi"});
}
inline std::string showSections(const AppLocalizations& l) {
    return pick(l, {"Show sections", "Mostrar secciones", "Mostra sezioni"});
}
inline std::string showAllChords(const AppLocalizations& l) {
    return pick(l, {"Show all chords", "Mostrar todos los acordes", "Mostra tutti gli accordi"});
}
inline std::string showExtensions(const AppLocalizations& l) {
    return pick(l, {"Show extensions", "Mostrar extensiones", "Mostra estensioni"});
}
inline std::string moveChordLeft(const AppLocalizations& l) {
    return pick(l, {"Move chord left", "Mover acorde a la izquierda", "Sposta accordo a sinistra"});
}
inline std::string moveChordRight(const AppLocalizations& l) {
    return pick(l, {"Move chord right", "Mover acorde a la derecha", "Sposta accordo a destra"});
}
inline std::string removeChord(const AppLocalizations& l) {
    return pick(l, {"Remove chord", "Quitar acorde", "Rimuovi accordo"});
}
inline std::string comment(const AppLocalizations& l) { return pick(l, {"Comment", "Comentario", "Commento"}); }

inline std::string titleHint(const AppLocalizations& l) {
    return pick(l, {"e.g. Yesterday", "p. ej. Yesterday", "es. Yesterday"});
}
inline std::string artistHint(const AppLocalizations& l) {
    return pick(l, {"e.g. The Beatles", "p. ej. The Beatles", "es. The Beatles"});
}
inline std::string versionLabel(const AppLocalizations& l) { return pick(l, {"Version", "Versión", "Versione"}); }
inline std::string versionLabelHint(const AppLocalizations& l) {
    return pick(l, {"For example Bass, Piano, Acoustic", "Por ejemplo Bajo, Piano, Acústica",
                    "Per esempio Basso, Piano, Acustica"});
}
inline std::string details(const AppLocalizations& l) { return pick(l, {"Details", "Detalles", "Dettagli"}); }
// The number goes last, so 3 gives "Details · 3". Zero would read "Details · 0", which is why
// refreshChips switches to details() when there is nothing to count.
inline std::string detailsCount(const AppLocalizations& l, std::size_t n) {
    return pick(l, {"Details · ", "Detalles · ", "Dettagli · "}) + std::to_string(n);
}
inline std::string detailsUpdated(const AppLocalizations& l) {
    return pick(l, {"Details updated", "Detalles actualizados", "Dettagli aggiornati"});
}
inline std::string scoreSaved(const AppLocalizations& l) {
    return pick(l, {"Score saved", "Partitura guardada", "Spartito salvato"});
}
inline std::string couldNotSave(const AppLocalizations& l) {
    return pick(l, {"Could not save: ", "No se ha podido guardar: ", "Impossibile salvare: "});
}
// Kept as the raw triple instead of a function, because the Undo in deleteSong can fail after the
// editor has closed. The retry helper receives it together with the app's messages, so no language
// has to be fixed when the song is deleted.
inline constexpr TriText kUndoDeleteFailed{"Could not bring the song back", "No se pudo recuperar la canción",
                                           "Impossibile ripristinare il brano"};
inline std::string couldNotOpenVersion(const AppLocalizations& l) {
    return pick(l, {"Could not open this version: ", "No se pudo abrir esta versión: ", "Impossibile aprire questa versione: "});
}
// Starts in lower case because it reads as the reason after a prefix, as in "Could not open this
// version: it is no longer in the library".
inline std::string versionGone(const AppLocalizations& l) {
    return pick(l, {"it is no longer in the library", "ya no está en la biblioteca", "non è più nella libreria"});
}
inline std::string versionsNotRead(const AppLocalizations& l) {
    return pick(l, {"Could not read the other versions: ", "No se pudieron leer las otras versiones: ",
                    "Impossibile leggere le altre versioni: "});
}
inline std::string couldNotUndo(const AppLocalizations& l) {
    return pick(l, {"Could not undo: ", "No se ha podido deshacer: ", "Impossibile annullare: "});
}
inline std::string deleteVersion(const AppLocalizations& l) { return pick(l, {"Delete", "Eliminar", "Elimina"}); }
inline std::string scoreDeleted(const AppLocalizations& l) {
    return pick(l, {"Score deleted", "Partitura eliminada", "Spartito eliminato"});
}
// Handed to userErrorText with the error, both when a version and when the whole song cannot be
// deleted.
inline std::string couldNotDelete(const AppLocalizations& l) {
    return pick(l, {"Could not delete: ", "No se ha podido eliminar: ", "Impossibile eliminare: "});
}
inline std::string clearField(const AppLocalizations& l) { return pick(l, {"Clear", "Borrar", "Cancella"}); }

// Selects a caption in fieldName; a new enumerator needs its own case there, or its caption comes
// out empty.
enum class FieldName { title, artist, key, tempo, duration, timeSignature };

// The switch has no default on purpose of coverage: compilers can then warn about an enumerator
// that has no case.
inline std::string fieldName(const AppLocalizations& l, FieldName name) {
    switch (name) {
        case FieldName::title: return pick(l, {"Title", "Título", "Titolo"});
        case FieldName::artist: return pick(l, {"Artist", "Artista", "Artista"});
        case FieldName::key: return pick(l, {"Key", "Tonalidad", "Tonalità"});
        // The unit is written the same in the three languages, so it skips pick.
        case FieldName::tempo: return "BPM";
        case FieldName::duration: return pick(l, {"Duration", "Duración", "Durata"});
        case FieldName::timeSignature: return pick(l, {"Time signature", "Compás", "Metrica"});
    }
    // Reached only by a value that matches no case; it also gives every path a return value.
    return {};
}

// The label of a section button; the name passed on is always the English one.
inline std::string sectionLabel(const AppLocalizations& l, std::string_view name) {
    // name is the English key that is compared, text is what the button shows. The views point at
    // string literals, which live as long as the program.
    struct Row { std::string_view name; TriText text; };
    // Built at compile time and shared by all calls, so a lookup allocates nothing until the label
    // itself is made.
    static constexpr Row kRows[] = {
        {"Verse", {"Verse", "Estrofa", "Strofa"}},
        {"Chorus", {"Chorus", "Estribillo", "Ritornello"}},
        {"Bridge", {"Bridge", "Puente", "Bridge"}},
        {"Instrumental", {"Instrumental", "Instrumental", "Strumentale"}},
        {"Pre-Chorus", {"Pre-Chorus", "Pre-estribillo", "Pre-Ritornello"}},
        {"Post-Chorus", {"Post-Chorus", "Post-estribillo", "Post-Ritornello"}},
        {"Solo", {"Solo", "Solo", "Assolo"}},
    };
    // The match is exact and case-sensitive: "Verse" gives "Estrofa" in Spanish, while "verse"
    // matches no row and comes back unchanged.
    for (const auto& row : kRows) {
        if (row.name == name) return pick(l, row.text);
    }
    // Any name missing from the table is returned as given, so an unlisted section still gets a
    // label. The copy frees the result from the lifetime of the caller's view.
    return std::string(name);  // Intro, Outro and Tag read the same in the three languages
}

}  // namespace bramet::editor_texts
