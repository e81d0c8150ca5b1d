/*
 * Constant texts for the sheet, each holding its English, Spanish and Italian wording in that
 * order. The order is the only thing that ties a string to its language: two swapped strings still
 * compile and show up in the wrong one. Being inline constexpr, the constants can be included from
 * several sources and need no setup at start.
 */
#pragma once

// The texts of the viewer settings sheet in the three languages.

#include "l10n/pick.hpp"

namespace bramet::viewer_sheet_texts {

inline constexpr TriText kSettingsTitle{"Settings", "Ajustes", "Impostazioni"};
// Spanish and Italian share this word, but both are written out because the position decides the
// language.
inline constexpr TriText kContinuous{"Continuous", "Continuo", "Continuo"};
inline constexpr TriText kInstrument{"Instrument", "Instrumento", "Strumento"};
inline constexpr TriText kKeyboard{"Keyboard", "Teclado", "Tastiera"};
inline constexpr TriText kGuitar{"Guitar", "Guitarra", "Chitarra"};
// The Spanish spelling differs on purpose from the other two; "ukelele" is the usual form there.
inline constexpr TriText kUkulele{"Ukulele", "Ukelele", "Ukulele"};
inline constexpr TriText kBass{"Bass", "Bajo", "Basso"};
inline constexpr TriText kCapo{"Capo", "Cejilla", "Capotasto"};
// A noun that names the setting, while the next two are commands that carry the direction.
inline constexpr TriText kTranspose{"Transpose", "Transposición", "Trasposizione"};
inline constexpr TriText kTransposeDown{"Transpose Down", "Transponer abajo", "Trasponi giù"};
inline constexpr TriText kTransposeUp{"Transpose Up", "Transponer arriba", "Trasponi su"};
inline constexpr TriText kFontSize{"Font size", "Tamaño del texto", "Dimensione testo"};
inline constexpr TriText kFitToScreen{"Fit to screen", "Ajustar a la pantalla", "Adatta allo schermo"};
inline constexpr TriText kDecreaseFont{"Decrease font size", "Reducir texto", "Riduci testo"};
inline constexpr TriText kReset{"Reset", "Restablecer", "Reimposta"};
inline constexpr TriText kIncreaseFont{"Increase font size", "Aumentar texto", "Ingrandisci testo"};
inline constexpr TriText kStageNotes{"Stage notes", "Notas de escena", "Note di regia"};
// Spanish keeps the word "setlist" where Italian says "scaletta". kSetlist and kSetlistTooltip do
// the same, so change all three together.
inline constexpr TriText kNoStageNote{"No note for this setlist", "Ninguna nota para esta setlist",
                                      "Nessuna nota per questa scaletta"};
inline constexpr TriText kChords{"Chords", "Acordes", "Accordi"};
inline constexpr TriText kShowChords{"Show chords", "Mostrar acordes", "Mostra accordi"};
inline constexpr TriText kChordDiagrams{"Chord diagrams", "Diagramas de acordes", "Diagrammi degli accordi"};
// A full phrase, far longer than the labels around it, so it needs room to wrap.
inline constexpr TriText kChordDiagramsSubtitle{"A strip at the top with every chord in the song",
                                                "Una franja arriba con todos los acordes de la canción",
                                                "Una striscia in testa con tutti gli accordi del brano"};
inline constexpr TriText kChordNumbers{"Chord numbers", "Números de acordes", "Numeri degli accordi"};
// The counterpart of kRoman and kNashville: chords written by name instead of by number.
inline constexpr TriText kLetters{"Letters", "Letras", "Lettere"};
inline constexpr TriText kAccidentals{"Alterations preference", "Preferencia de alteraciones",
                                      "Preferenza alterazioni"};
// From here to kAuto come short phrases that make sense without a heading, as a summary of the
// look needs; each has a LookDeviation value of matching meaning.
inline constexpr TriText kWithDiagrams{"With diagrams", "Con diagramas", "Con i diagrammi"};
inline constexpr TriText kNoDiagrams{"No diagrams", "Sin diagramas", "Senza diagrammi"};
inline constexpr TriText kNoChords{"No chords", "Sin acordes", "Senza accordi"};
inline constexpr TriText kRoman{"Roman numerals", "Números romanos", "Numeri romani"};
inline constexpr TriText kNashville{"Nashville numbers", "Números Nashville", "Numeri Nashville"};
inline constexpr TriText kFlats{"Flats", "Bemoles", "Bemolle"};
inline constexpr TriText kSharps{"Sharps", "Sostenidos", "Diesis"};
inline constexpr TriText kAuto{"Auto", "Auto", "Auto"};
inline constexpr TriText kSetlist{"Setlist", "Setlist", "Scaletta"};
inline constexpr TriText kSetlistTooltip{"These settings apply only to this song in this setlist",
                                         "Estos ajustes se aplican solo a esta canción en esta setlist",
                                         "Queste impostazioni si applicano solo a questo brano in questa scaletta"};
// Ends in a space in all three languages so that the error text can follow directly; trimming it
// would join the two.
inline constexpr TriText kErrorPrefix{"Error: ", "Error: ", "Errore: "};

}  // namespace bramet::viewer_sheet_texts
