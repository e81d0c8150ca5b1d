/*
 * Holds each text as a constant with its English, Spanish and Italian wording in that order, and
 * builds the one text that needs a value put into it. The constants are picked by locale when a
 * widget is made, so a widget already on screen keeps its language until it is built again. Being
 * inline constexpr, they need no set-up at start-up and are shared by all files that include them.
 */
#pragma once

// Texts of the tag picker and the tag editing sheet ("labels" to the
// user). Any thread.

#include <string>

#include "l10n/pick.hpp"

namespace bramet::tag_texts {

inline constexpr TriText kTitle{"Labels", "Etiquetas", "Etichette"};
inline constexpr TriText kSearchHint{"Search or create a label", "Busca o crea una etiqueta",
                                     "Cerca o crea un'etichetta"};
inline constexpr TriText kOnThisSong{"On this song", "En esta canci\u00f3n", "Su questo brano"};
// Also heads the create chip when chosen labels stand above it and no other label matches.
inline constexpr TriText kOthers{"Other labels", "Otras etiquetas", "Altre etichette"};
inline constexpr TriText kLongPressHint{
    "Long-press a label to rename it, change its colour or delete it.",
    "Mant\u00e9n pulsada una etiqueta para renombrarla, cambiar su color o eliminarla.",
    "Tieni premuta un'etichetta per rinominarla, cambiarle colore o eliminarla."};
// "Above" relies on the picker placing its search field over the body that shows this text.
inline constexpr TriText kNoLabels{"No labels yet. Type a name above to create one.",
                                   "A\u00fan no hay etiquetas. Escribe un nombre arriba para crear una.",
                                   "Ancora nessuna etichetta. Scrivi un nome qui sopra per crearne una."};
inline constexpr TriText kCancel{"Cancel", "Cancelar", "Annulla"};
inline constexpr TriText kApply{"Apply", "Aplicar", "Applica"};
// The only thing the user sees of a failed creation; the detailed message goes to the log.
inline constexpr TriText kCreateFailed{"Could not create the label", "No se pudo crear la etiqueta",
                                       "Impossibile creare l'etichetta"};

inline constexpr TriText kEditTitle{"Edit label", "Editar etiqueta", "Modifica etichetta"};
inline constexpr TriText kNameLabel{"Label name", "Nombre de la etiqueta", "Nome etichetta"};
inline constexpr TriText kNameHint{"e.g. Favorites, Live, Studio...", "p. ej. Favoritas, Directo, Estudio...",
                                   "es. Preferiti, Live, Studio..."};
inline constexpr TriText kColor{"Color", "Color", "Colore"};
inline constexpr TriText kSave{"Save", "Guardar", "Salva"};
inline constexpr TriText kSaveFailed{"Could not save the label", "No se pudo guardar la etiqueta",
                                     "Impossibile salvare l'etichetta"};
inline constexpr TriText kDeleteTitle{"Delete label", "Eliminar etiqueta", "Elimina etichetta"};
inline constexpr TriText kDeleteText{
    "Are you sure you want to delete this label? It will be removed from all scores",
    "\u00bfSeguro que quieres eliminar esta etiqueta? Se quitar\u00e1 de todas las canciones.",
    "Sei sicuro di voler eliminare questa etichetta? Verr\u00e0 rimossa da tutti i brani."};
inline constexpr TriText kDelete{"Delete", "Eliminar", "Elimina"};

// The create chip around the trimmed query: “…” in English, «…» otherwise.
inline std::string createChip(const AppLocalizations& l, const std::string& query) {
    // The name must match exactly, and anything but "es" or "it" falls through to English. The
    // query is inserted as it is, so Live gives Crear «Live».
    if (l.localeName() == "es") return "Crear \u00ab" + query + "\u00bb";
    if (l.localeName() == "it") return "Crea \u00ab" + query + "\u00bb";
    return "Create \u201c" + query + "\u201d";
}

}  // namespace bramet::tag_texts
