/*
 * Constants for the options panel, the preview, the setlist booklet and the printed header, each
 * holding its three translations by position: English, Spanish, Italian. The preview resolves them
 * with pick() and the current localizations at the moment a widget or message is built. Some are
 * fragments with a space at one end, to be joined with a number, a name or another fragment.
 */
#pragma once

// The print screens' own texts in English, Spanish and Italian.

#include "l10n/pick.hpp"

namespace bramet::print_texts {

inline constexpr TriText kOptionsTitle{"Print options", "Opciones de impresión", "Opzioni di stampa"};
inline constexpr TriText kColumns{"Columns", "Columnas", "Colonne"};
inline constexpr TriText kAuto{"Auto", "Auto", "Auto"};
inline constexpr TriText kPages{"Pages", "Páginas", "Pagine"};
inline constexpr TriText kNoLimit{"No limit", "Sin límite", "Senza limite"};
// The closing space is part of the text in all three languages. Followed by kOnePage it reads
// "Picks the largest text that fits on one page".
inline constexpr TriText kFitHelp{"Picks the largest text that fits on ", "Elige la letra más grande que cabe en ",
                                  "Sceglie il testo più grande che sta in "};
inline constexpr TriText kOnePage{"one page", "una página", "una pagina"};
// Starts with a space so that a number can stand directly before it, as in "3 pages". The singular
// has its own complete text in kOnePage.
inline constexpr TriText kPagesSuffix{" pages", " páginas", " pagine"};
inline constexpr TriText kTextSize{"Text size", "Tamaño de letra", "Dimensione testo"};
inline constexpr TriText kDecrease{"Decrease font size", "Reducir texto", "Riduci testo"};
inline constexpr TriText kIncrease{"Increase font size", "Aumentar texto", "Ingrandisci testo"};
inline constexpr TriText kShowChords{"Show chords", "Mostrar acordes", "Mostra accordi"};
inline constexpr TriText kDiagrams{"Chord diagrams", "Diagramas de acordes", "Diagrammi degli accordi"};
inline constexpr TriText kPageNumbers{"Page numbers", "Números de página", "Numeri di pagina"};
inline constexpr TriText kSectionHeaders{"Section headers", "Encabezados de sección", "Intestazioni sezioni"};
inline constexpr TriText kSectionHeadersHelp{
    "Show or hide section labels like Verse, Chorus, Intro",
    "Muestra u oculta las etiquetas de las secciones, como Estrofa, Estribillo, Intro",
    "Mostra o nascondi le etichette delle sezioni come Strofa, Ritornello, Intro"};

// Serves both as the preview's title and as the text of its Print button, so a change shows in
// both places.
inline constexpr TriText kPrint{"Print", "Imprimir", "Stampa"};
inline constexpr TriText kSharePdf{"Share PDF", "Compartir PDF", "Condividi PDF"};
// Shared by three places in the preview: the failed preparation, the failed render and the snack
// bar after printing or sharing fails.
inline constexpr TriText kCannotCreate{"Couldn't create the PDF", "No puedo crear el PDF", "Non riesco a creare il PDF"};
inline constexpr TriText kRetry{"Retry", "Reintentar", "Riprova"};

// The setlist booklet.
inline constexpr TriText kSongsToPrint{"Songs to print", "Canciones a imprimir", "Brani da stampare"};
inline constexpr TriText kAllSongs{"All", "Todas", "Tutti"};
inline constexpr TriText kBreak{"Break", "Pausa", "Pausa"};
// Keep the closing space, since what was left out follows it.
inline constexpr TriText kLeftOut{"Left out: ", "Omitidas: ", "Omessi: "};
inline constexpr TriText kNothingToPrint{"No songs to print in this setlist", "No hay canciones para imprimir en esta lista",
                                         "Nessun brano da stampare in questa scaletta"};

// Header words of the printed sheet.
inline constexpr TriText kKey{"Key", "Tonalidad", "Tonalità"};
inline constexpr TriText kCapo{"Capo", "Cejilla", "Capo"};
inline constexpr TriText kTime{"Time", "Compás", "Metrica"};
inline constexpr TriText kDuration{"Duration", "Duración", "Durata"};

}  // namespace bramet::print_texts
