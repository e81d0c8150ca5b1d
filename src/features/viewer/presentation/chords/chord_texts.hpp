/*
 * Holds the wording shared by the chord screens as compile-time constants, plus a few functions
 * that build whole sentences around a chord name or a number. Each constant lists English, Spanish
 * and Italian in that order, and pick() chooses one for the current localization. The functions
 * translate the fragments around the inserted value, so spaces and punctuation at a fragment's
 * edge are part of the text; losing one would run two words together.
 */
#pragma once

// The texts of the chord diagrams (strip, diagram sheet, shape editor) in
// the three languages.

#include <string>

#include "l10n/pick.hpp"

namespace bramet::chord_texts {

// Strip.
inline constexpr TriText chords{"Chords", "Acordes", "Accordi"};
// Paired with wholeArpeggio on the bass toggle: this text shows while the whole arpeggio is drawn,
// since it names what a click will do.
inline constexpr TriText onlyTheNote{"Show only the note to play", "Mostrar solo la nota que se toca",
                                     "Mostra solo la nota da suonare"};
inline constexpr TriText wholeArpeggio{"Show the whole arpeggio", "Mostrar todo el arpegio", "Mostra tutto l'arpeggio"};
inline constexpr TriText showAll{"Show all", "Mostrar todos", "Mostra tutti"};
inline constexpr TriText showInOneRow{"Show in one row", "Mostrar en una fila", "Mostra su una riga"};
// This text and letItScroll describe opposite actions: keepVisible suits a strip that scrolls
// away, letItScroll one that is held in place.
inline constexpr TriText keepVisible{"Keep visible while scrolling", "Mantener fija al desplazar",
                                     "Tieni fissa mentre scorri"};
inline constexpr TriText letItScroll{"Let it scroll with the song", "Dejar que se desplace con la canción",
                                     "Lascia scorrere col brano"};
inline constexpr TriText closeStrip{"Close while the app is open", "Cerrar mientras la app esté abierta",
                                    "Chiudi finché l'app è aperta"};
inline constexpr TriText chordDiagram{"Chord diagram", "Diagrama del acorde", "Diagramma dell'accordo"};

// Diagram sheet.
inline constexpr TriText unreadable{"This chord cannot be read.", "No se puede leer este acorde.",
                                    "Questo accordo non si riesce a leggere."};
inline constexpr TriText loadFailed{"Chord shapes could not be loaded.", "No se pudieron cargar las posiciones.",
                                    "Non è stato possibile caricare le posizioni."};
inline constexpr TriText noFretboardShape{"No shape on the fretboard. Here it is on the keyboard.",
                                          "Sin posición en el mástil. Aquí lo tienes en el teclado.",
                                          "Nessuna posizione sul manico. Eccolo sulla tastiera."};
// Serves as both tooltip and accessible name of the add chip, which carries only an icon and has
// no text of its own.
inline constexpr TriText drawYourOwn{"Draw your own position", "Dibuja tu propia posición",
                                     "Disegna una tua posizione"};
inline constexpr TriText ownShape{"Your own position. It applies to every song.",
                                  "Tu propia posición. Vale en todas las canciones.",
                                  "La tua posizione. Vale in tutti i brani."};
inline constexpr TriText edit{"Edit", "Editar", "Modifica"};
inline constexpr TriText positionDeleted{"Position deleted", "Posición eliminada", "Posizione eliminata"};
inline constexpr TriText songShape{"The position written in the song. The others come from the database.",
                                   "La posición escrita en la canción. Las demás vienen de la base de datos.",
                                   "La posizione scritta nel brano. Le altre vengono dal dataset."};
// Shown in place of the keyboard when the chord's intervals or its root cannot be resolved.
inline constexpr TriText unknownType{"This chord type is not known yet.", "Este tipo de acorde aún no se reconoce.",
                                     "Questo tipo di accordo non è ancora riconosciuto."};
inline constexpr TriText undo{"Undo", "Deshacer", "Annulla"};
inline constexpr TriText shapeNotSaved{"Could not save this shape. Try again.",
                                       "No se pudo guardar esta forma. Inténtalo de nuevo.",
                                       "Impossibile salvare questa forma. Riprova."};
inline constexpr TriText shapeNotDeleted{"Could not delete this shape: it is still here.",
                                         "No se pudo eliminar esta forma: sigue aquí.",
                                         "Impossibile eliminare questa forma: è ancora qui."};
// Quotes the label of the undo button in each language, so a change to `undo` has to be repeated
// here.
inline constexpr TriText shapeNotRestored{"Could not bring the shape back. Try Undo again.",
                                          "No se pudo recuperar la forma. Vuelve a pulsar Deshacer.",
                                          "Impossibile ripristinare la forma. Premi di nuovo Annulla."};
// The trailing space separates the word from the number that positionChipTexts adds: "Shape " and
// 1 give "Shape 1". The same holds for `yours`.
inline constexpr TriText shape{"Shape ", "Posición ", "Posizione "};
inline constexpr TriText yours{"Yours ", "Tuya ", "Tua "};

// "Chord Am, strings from low to high: x 0 2 2 1 0"
inline std::string fretboardLabel(const AppLocalizations& l10n, const std::string& chord, const std::string& frets) {
    return pick(l10n, {"Chord ", "Acorde ", "Accordo "}) + chord +
           pick(l10n, {", strings from low to high: ", ", cuerdas de grave a agudo: ", ", corde dal grave all'acuto: "}) +
           frets;
}

// "Chord Am, notes A, C, E"
inline std::string notesLabel(const AppLocalizations& l10n, const std::string& chord, const std::string& notes) {
    // The keyboard and bass bodies set this as the accessible name of their drawing, which has no
    // text a screen reader could find.
    return pick(l10n, {"Chord ", "Acorde ", "Accordo "}) + chord + pick(l10n, {", notes ", ", notas ", ", note "}) +
           notes;
}

// Capo 2 gives "Capo on fret 2. Fret numbers count from there." The full stop after the number
// belongs to the second fragment.
inline std::string capoNotice(const AppLocalizations& l10n, int capo) {
    return pick(l10n, {"Capo on fret ", "Cejilla en el traste ", "Capotasto al tasto "}) + std::to_string(capo) +
           pick(l10n, {". Fret numbers count from there.", ". Los números de traste cuentan desde ahí.",
                       ". I numeri dei tasti partono da lì."});
}

// With C13 and C7: "C13 is not in the database. Showing C7 instead." Spanish and Italian end with
// a bare full stop, as their wording needs no closing word.
inline std::string simplifiedNotice(const AppLocalizations& l10n, const std::string& chord, const std::string& shown) {
    return chord +
           pick(l10n, {" is not in the database. Showing ", " no está en la base de datos. Se muestra ",
                       " non è nel dataset. Qui è mostrato "}) +
           shown + pick(l10n, {" instead.", ".", "."});
}

// The bass sits between two fragments, as in "The bass note G is not in this shape. Play it
// separately."
inline std::string droppedBassNotice(const AppLocalizations& l10n, const std::string& bass) {
    return pick(l10n, {"The bass note ", "El bajo ", "Il basso "}) + bass +
           pick(l10n, {" is not in this shape. Play it separately.", " no está en esta posición. Tócalo aparte.",
                       " non è in questa posizione. Suonalo a parte."});
}

// Shape editor.
inline constexpr TriText yourPosition{"Your position", "Tu posición", "La tua posizione"};
// The two directions match the editor's shift(-1) and shift(+1), towards lower and higher base
// frets.
inline constexpr TriText towardsNut{"Towards the nut", "Hacia la cejuela", "Verso il capotasto"};
inline constexpr TriText towardsBridge{"Towards the bridge", "Hacia el puente", "Verso il ponte"};
// Ends in a line break, so text appended to it starts on a second line.
inline constexpr TriText fret{"fret\n", "traste\n", "tasto\n"};
// Describes the two tap areas of the grid: cells set dots, and the margin above them switches a
// string between open and muted.
inline constexpr TriText editorHint{"Tap a cell for a dot, above the string for muted or open",
                                    "Toca una casilla para el punto, encima de la cuerda para muda o al aire",
                                    "Tocca una casella per il pallino, sopra la corda per muta o vuota"};
inline constexpr TriText finger{"Finger", "Dedo", "Dito"};
inline constexpr TriText deleteShape{"Delete", "Eliminar", "Elimina"};
inline constexpr TriText cancel{"Cancel", "Cancelar", "Annulla"};
inline constexpr TriText save{"Save", "Guardar", "Salva"};
inline constexpr TriText back{"Back", "Atrás", "Indietro"};

}  // namespace bramet::chord_texts
