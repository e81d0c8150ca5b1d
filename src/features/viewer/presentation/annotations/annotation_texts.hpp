/*
 * Compile-time label constants, each holding one text in English, Spanish and Italian in that
 * order, shared as a single object by the source files that include them.
 */
#pragma once

// Texts of the ink tool bar, in the three languages.

#include "l10n/pick.hpp"

namespace bramet::annotation_texts {

// The languages are told apart by position alone, so a new entry must keep the order.
inline constexpr TriText open{"Annotations", "Anotaciones", "Annotazioni"};
inline constexpr TriText pen{"Pen", "Bolígrafo", "Penna"};
inline constexpr TriText highlighter{"Highlighter", "Resaltador", "Evidenziatore"};
inline constexpr TriText eraser{"Eraser", "Borrador", "Gomma"};
inline constexpr TriText color{"Color", "Color", "Colore"};
inline constexpr TriText undo{"Undo", "Deshacer", "Annulla"};
inline constexpr TriText redo{"Redo", "Rehacer", "Ripeti"};
inline constexpr TriText done{"Done", "Hecho", "Fatto"};
inline constexpr TriText thickness{"Thickness", "Grosor", "Spessore"};
inline constexpr TriText notSaved{"Couldn't save the ink", "No se ha podido guardar la tinta",
                                  "Impossibile salvare l'inchiostro"};

}  // namespace bramet::annotation_texts
