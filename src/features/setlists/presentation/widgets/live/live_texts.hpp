/*
 * Fixed wording of live mode as compile-time constants, each given in the order English, Spanish,
 * Italian. Code that shows a text passes its constant to pick() together with the current
 * messages, as the stage note banner does with hideNote. The order is by position alone, so two
 * swapped strings still compile and show up in the wrong language. Being inline, a constant stays
 * one object however many source files include it.
 */
#pragma once

// The texts of live mode, its pages and its menu cards.

#include "l10n/pick.hpp"

namespace bramet::live_texts {

// The trailing space is part of the text: with "x" appended it reads "Error: x". The same holds
// for next, backTo and positionPrefix.
inline constexpr TriText errorPrefix{"Error: ", "Error: ", "Errore: "};
inline constexpr TriText retry{"Retry", "Reintentar", "Riprova"};
inline constexpr TriText noSongs{"No songs in this setlist.", "No hay canciones en esta setlist.",
                                 "Nessun brano in questa scaletta."};
inline constexpr TriText back{"Back", "Atrás", "Indietro"};
inline constexpr TriText swipeCoaching{"Swipe left or right to change song",
                                       "Desliza a izquierda o derecha para cambiar de canción",
                                       "Scorri a sinistra o destra per cambiare brano"};
inline constexpr TriText scoreNotFound{"Score not found", "Partitura no encontrada", "Spartito non trovato"};
inline constexpr TriText hideNote{"Hide the note", "Ocultar la nota", "Nascondi la nota"};
inline constexpr TriText breakLabel{"Break", "Pausa", "Pausa"};
inline constexpr TriText stageNote{"Stage note", "Nota de escenario", "Nota di palco"};
inline constexpr TriText next{"Next: ", "Después: ", "Dopo: "};
inline constexpr TriText listen{"Listen", "Escuchar", "Ascolta"};
inline constexpr TriText settings{"Settings", "Ajustes", "Impostazioni"};
inline constexpr TriText edit{"Edit", "Editar", "Modifica"};
inline constexpr TriText share{"Share", "Compartir", "Condividi"};
inline constexpr TriText lyricsOnly{"Lyrics only", "Solo letra", "Solo testo"};
inline constexpr TriText addToSetlist{"Add to setlist", "Añadir a la setlist", "Aggiungi alla scaletta"};
inline constexpr TriText backTo{"Back to ", "Volver a ", "Torna a "};
inline constexpr TriText scrubHint{"Hold the counter and slide to jump between pieces in a flash",
                                   "Mantén pulsado el contador y desliza para saltar al instante entre canciones",
                                   "Tieni premuto il contatore e scorri per saltare al volo tra i brani"};
inline constexpr TriText searchLibrary{"Search the whole library", "Buscar en toda la biblioteca",
                                       "Cerca in tutta la libreria"};
inline constexpr TriText searchHint{"Search for a song", "Buscar una canción", "Cerca un brano"};
inline constexpr TriText clearSearch{"Clear search", "Borrar búsqueda", "Svuota ricerca"};
inline constexpr TriText searchFailed{"Search failed.", "La búsqueda ha fallado.", "Ricerca non riuscita."};
inline constexpr TriText noSongsFound{"No songs found.", "No se han encontrado canciones.", "Nessun brano trovato."};
inline constexpr TriText libraryEmpty{"Your library is empty.", "Tu biblioteca está vacía.",
                                      "La tua libreria è vuota."};
// With the number 3 appended: "no. 3", "n.º 3" or "n. 3".
inline constexpr TriText positionPrefix{"no. ", "n.º ", "n. "};
// The confirmation of a guest added: before and after the title.
inline constexpr TriText addedBefore{"", "Se añadió ", ""};
// The sentence is split in two because Spanish puts words on both sides of the title: for "Luna"
// it reads "Se añadió Luna a la setlist". The spaces next to the title belong to these strings,
// and both halves must be picked in the same language.
inline constexpr TriText addedAfter{" added to the setlist", " a la setlist", " aggiunto alla scaletta"};

}  // namespace bramet::live_texts
