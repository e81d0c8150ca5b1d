/*
 * Holds the song screen's labels and messages as compile-time constants, each giving English,
 * Spanish and Italian in that order, so a text put in the wrong place would show in the wrong
 * language.
 */
#pragma once

// The song screen's own texts in the three languages.

#include "l10n/pick.hpp"

namespace bramet::song_texts {

inline constexpr TriText listen{"Listen", "Escuchar", "Ascolta"};
inline constexpr TriText edit{"Edit", "Editar", "Modifica"};
inline constexpr TriText settings{"Settings", "Ajustes", "Impostazioni"};
inline constexpr TriText back{"Back", "Atrás", "Indietro"};
inline constexpr TriText versions{"Versions", "Versiones", "Versioni"};
inline constexpr TriText scoreNotFound{"Score not found", "Partitura no encontrada", "Spartito non trovato"};
// Followed by the error's own text.
inline constexpr TriText errorPrefix{"Error: ", "Error: ", "Errore: "};
// A full sentence of its own, unlike errorPrefix, which needs a text after it.
inline constexpr TriText versionsNotRead{"Could not read this song's versions", "No se pudieron leer las versiones de esta canción",
                                         "Impossibile leggere le versioni di questo brano"};
inline constexpr TriText share{"Share", "Compartir", "Condividi"};
inline constexpr TriText setlist{"Setlist", "Setlist", "Scaletta"};

}  // namespace bramet::song_texts
