/*
 * Supplies the wording the editor shows, one small function per text. Each translated text hands
 * its wordings to pick, always in the order English, Spanish, Italian, together with the
 * localizations the caller passes in, and returns the result as a string. Two functions first
 * choose among several texts: fieldName by an enum value and sectionLabel by an English name. No
 * state is kept between calls, and the functions are inline so that several sources can include
 * them.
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
// Ends in a colon and a space in all three languages, so that a caller can append the detail
// directly; movedToFields is built the same way.
inline std::string cannotConvert(const AppLocalizations& l) {
    return pick(l, {"Cannot convert: ", "No se puede convertir: ", "Impossibile convertire: "});
}
inline std::string chordsConverted(const AppLocalizations& l) {
    return pick(l, {"Chords converted", "Acordes convertidos", "Accordi convertiti"});
}
inline std::string movedToFields(const AppLocalizations& l) {
    return pick(l, {"Moved to the fields: ", "Pasados a los campos: ", "Passati ai campi: "});
}
inline std::string undo(const AppLocalizations& l) { return pick(l, {"Undo", "Deshacer", "Annulla"}); }
inline std::string redo(const AppLocalizations& l) { return pick(l, {"Redo", "Rehacer", "Ripeti"}); }
inline std::string back(const AppLocalizations& l) { return pick(l, {"Back", "Atrás", "Indietro"}); }
inline std::string save(const AppLocalizations& l) { return pick(l, {"Save", "Guardar", "Salva"}); }
inline std::string editTitle(const AppLocalizations& l) { return pick(l, {"Edit", "Editar", "Modifica"}); }
inline std::string couldNotLoad(const AppLocalizations& l) {
    return pick(l, {"Could not load score", "No se ha podido cargar la partitura", "Impossibile caricare lo spartito"});
}
// Only the visual mode has translations. ChordPro is the name of a format and stays the same
// everywhere, so it bypasses pick.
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

// Names the fields for fieldName; a new member needs a case there, or its label comes out empty.
enum class FieldName { title, artist, key, tempo, duration, timeSignature };

inline std::string fieldName(const AppLocalizations& l, FieldName name) {
    switch (name) {
        case FieldName::title: return pick(l, {"Title", "Título", "Titolo"});
        case FieldName::artist: return pick(l, {"Artist", "Artista", "Artista"});
        case FieldName::key: return pick(l, {"Key", "Tonalidad", "Tonalità"});
        case FieldName::tempo: return pick(l, {"Tempo", "Tempo", "Tempo"});
        case FieldName::duration: return pick(l, {"Duration", "Duración", "Durata"});
        // The Italian wording is longer than a plain "Tempo", which is already the label of the
        // tempo field, so the two can be told apart.
        case FieldName::timeSignature: return pick(l, {"Time signature", "Compás", "Tempo in chiave"});
    }
    // Reached only by a value that matches none of the cases; the label is then an empty string.
    return {};
}

// The label of a section button; the name passed on is always the English one.
inline std::string sectionLabel(const AppLocalizations& l, std::string_view name) {
    struct Row { std::string_view name; TriText text; };
    // The first column is the lookup key and has to match the caller's name letter for letter; the
    // second holds the wordings in the order pick expects. The table is built at compile time and
    // shared by all calls.
    static constexpr Row kRows[] = {
        {"Verse", {"Verse", "Estrofa", "Strofa"}},
        {"Chorus", {"Chorus", "Estribillo", "Ritornello"}},
        {"Bridge", {"Bridge", "Puente", "Bridge"}},
        {"Instrumental", {"Instrumental", "Instrumental", "Strumentale"}},
        {"Pre-Chorus", {"Pre-Chorus", "Pre-estribillo", "Pre-Ritornello"}},
        {"Post-Chorus", {"Post-Chorus", "Post-estribillo", "Post-Ritornello"}},
        {"Solo", {"Solo", "Solo", "Assolo"}},
    };
    // The comparison is exact and case-sensitive. "Chorus" in Spanish gives "Estribillo", while
    // "chorus" matches no row and comes back unchanged, as would any name not listed.
    for (const auto& row : kRows) {
        if (row.name == name) return pick(l, row.text);
    }
    return std::string(name);  // Intro, Outro and Tag read the same in the three languages
}

}  // namespace bramet::editor_texts
