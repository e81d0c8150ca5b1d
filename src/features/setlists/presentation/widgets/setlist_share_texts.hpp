/*
 * Holds the wording of the share sheet as compile-time constants. Each entry lists English,
 * Spanish and Italian in that order, and the sheet passes it to pick() together with the current
 * localisation, so the position of a string decides its language.
 */
#pragma once

// The texts of the setlist's share sheet in the three languages.

#include "l10n/pick.hpp"

namespace bramet::setlist_share_texts {

inline constexpr TriText kTitle{"Share setlist", "Compartir setlist", "Condividi scaletta"};
inline constexpr TriText kPrintTitle{"Print or save as PDF", "Imprimir o guardar como PDF", "Stampa o salva in PDF"};
inline constexpr TriText kPrintText{
    "A booklet with a contents page and one song per page, in the setlist's key and capo",
    "Un cuadernillo con índice y una canción por página, con la tonalidad y la cejilla de la setlist",
    "Un libretto con l'indice e un brano per pagina, con la tonalità e il capotasto della scaletta"};
// Replaces kPrintText as the card's subtitle when no entry has text or a local PDF.
inline constexpr TriText kNothingToPrint{"No songs to print in this setlist",
                                         "Ninguna canción para imprimir en esta setlist",
                                         "Nessun brano da stampare in questa scaletta"};
inline constexpr TriText kChordProTitle{"ChordPro files (.zip)", "Archivos ChordPro (.zip)", "File ChordPro (.zip)"};
inline constexpr TriText kChordProText{"One .cho file per song, for other musicians and compatible apps",
                                       "Un archivo .cho por canción, para otros músicos y apps compatibles",
                                       "Un file .cho per ogni brano, per altri musicisti e app compatibili"};
// Used in two ways: as the subtitle of the ChordPro and lyrics cards when no song has text, and as
// the snack bar when a finished zip turns out to hold no songs.
inline constexpr TriText kNoTextSongs{"No text-based songs in this setlist",
                                      "No hay canciones en formato de texto en esta setlist",
                                      "Nessun brano in formato testo in questa scaletta"};
inline constexpr TriText kLyricsTitle{"Copy lyrics", "Copiar letra", "Copia testo"};
// The promised order comes from copyLyrics, which walks the entries as they stand in the setlist.
inline constexpr TriText kLyricsText{"Every song in order, each under its title",
                                     "Todas las canciones en orden, cada una bajo su título",
                                     "Tutti i brani in ordine, ognuno sotto il suo titolo"};
inline constexpr TriText kTransferTitle{"Bramet transfer (.bramet)", "Transferencia Bramet (.bramet)",
                                        "Trasferimento Bramet (.bramet)"};
inline constexpr TriText kTransferText{
    "Sends the setlist with its songs, their order and per-song settings to another Bramet",
    "Envía la setlist con sus canciones, su orden y los ajustes de cada canción a otro Bramet",
    "Invia la scaletta con i brani, il loro ordine e le impostazioni per brano a un altro Bramet"};
inline constexpr TriText kLyricsCopied{"Lyrics copied", "Letra copiada", "Testo copiato"};
// The trailing space belongs to the text, because the error is appended directly: "Error: " and
// "disk full" give "Error: disk full".
inline constexpr TriText kErrorPrefix{"Error: ", "Error: ", "Errore: "};

}  // namespace bramet::setlist_share_texts
