/*
 * Holds the wording of the cover search sheet as constants, each giving the same text in English,
 * Spanish and Italian, in that order. Position alone tells the languages apart here, so two
 * swapped strings still compile. Being inline constexpr, the constants can be included from
 * several source files without a duplicate definition.
 */
#pragma once

// The cover search sheet's texts in the three languages.

#include "l10n/pick.hpp"

namespace bramet::cover_search_texts {

inline constexpr TriText heading{"Choose cover online", "Elegir portada en internet", "Scegli copertina online"};
inline constexpr TriText title{"Title", "Título", "Titolo"};
// The sample name stays the same in the three languages; just the abbreviation before it is
// translated.
inline constexpr TriText titleHint{"e.g. Harbour Lights", "p. ej. Harbour Lights", "es. Harbour Lights"};
inline constexpr TriText artist{"Artist", "Artista", "Artista"};
inline constexpr TriText artistHint{"e.g. The Tide Singers", "p. ej. The Tide Singers", "es. The Tide Singers"};
inline constexpr TriText searchOnline{"Search online", "Buscar en internet", "Cerca online"};
inline constexpr TriText searching{"Searching for cover art...", "Buscando portada...", "Ricerca copertina in corso..."};
inline constexpr TriText noneFound{"No covers found", "No se encontraron portadas", "Nessuna copertina trovata"};
inline constexpr TriText downloading{"Downloading cover art...", "Descargando portada...",
                                     "Download della copertina in corso..."};
inline constexpr TriText retry{"Retry", "Reintentar", "Riprova"};
// Worded apart from searchFailed: this one says the service is down for now, the other that the
// search did not finish.
inline constexpr TriText temporary{"The cover service is temporarily unavailable.",
                                   "El servicio de portadas no está disponible temporalmente.",
                                   "Il servizio copertine non è momentaneamente disponibile."};
inline constexpr TriText searchFailed{"The search could not be completed.", "No se pudo completar la búsqueda.",
                                      "Non è stato possibile completare la ricerca."};
inline constexpr TriText downloadFailed{"The cover art could not be downloaded.", "No se pudo descargar la portada.",
                                        "Download della copertina non riuscito."};

}  // namespace bramet::cover_search_texts
