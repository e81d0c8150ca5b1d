/*
 * Small inline functions that each hand pick() one wording per language and return the string it
 * gives for the localizations passed in. The lists are positional: each has English first, then
 * Spanish, then Italian, so a new text must keep that order. Nothing is cached; a text is made
 * anew at each call.
 */
#pragma once

// Texts of the cover page in the three languages. The error prefixes are
// followed by the error's own text.

#include <string>

#include "l10n/pick.hpp"

namespace bramet::cover_viewer_texts {

inline std::string removeCover(const AppLocalizations& l) {
    return pick(l, {"Remove cover", "Quitar portada", "Rimuovi copertina"});
}
inline std::string gallery(const AppLocalizations& l) {
    return pick(l, {"Choose from gallery", "Elegir de la galería", "Scegli dalla galleria"});
}
inline std::string camera(const AppLocalizations& l) { return pick(l, {"Take photo", "Hacer foto", "Scatta foto"}); }
inline std::string searchOnline(const AppLocalizations& l) {
    return pick(l, {"Search online", "Buscar en internet", "Cerca online"});
}
// Ends with a space in each language because it is a lead-in: whatever follows is appended
// directly.
inline std::string coverArtFor(const AppLocalizations& l) {
    return pick(l, {"Cover art for ", "Imagen de portada de ", "Immagine di copertina per "});
}
inline std::string updated(const AppLocalizations& l) {
    return pick(l, {"Cover art updated successfully", "Portada actualizada con éxito",
                    "Copertina aggiornata con successo"});
}
inline std::string confirmText(const AppLocalizations& l) {
    return pick(l, {"Are you sure you want to delete this cover?", "¿Seguro que quieres quitar esta portada?",
                    "Sei sicuro di voler rimuovere questa copertina?"});
}
inline std::string deleteLabel(const AppLocalizations& l) { return pick(l, {"Delete", "Eliminar", "Elimina"}); }
inline std::string removed(const AppLocalizations& l) {
    return pick(l, {"Cover art removed successfully", "Portada quitada con éxito", "Copertina rimossa con successo"});
}
// Colon and space belong to the prefix, so the error text is joined on without a separator.
inline std::string pickFailed(const AppLocalizations& l) {
    return pick(l, {"Error picking image: ", "Error al elegir la imagen: ", "Errore nella scelta dell'immagine: "});
}
inline std::string deleteFailed(const AppLocalizations& l) {
    return pick(l, {"Error deleting cover: ", "Error al quitar la portada: ", "Errore nel rimuovere la copertina: "});
}
// Starts in lower case so it reads on after a prefix: "Error picking image: no camera is available
// on this device".
inline std::string noCamera(const AppLocalizations& l) {
    return pick(l, {"no camera is available on this device", "no hay ninguna cámara en este equipo",
                    "su questo dispositivo non c'è una fotocamera"});
}
// Here the name comes first and the translations carry the leading space: "a.png" gives "a.png is
// not a local file".
inline std::string notLocalFile(const AppLocalizations& l, const std::string& name) {
    return name + pick(l, {" is not a local file", " no es un archivo local", " non è un file locale"});
}

}  // namespace bramet::cover_viewer_texts
