/*
 * Holds the share sheet's wording as compile-time constants, each with its English, Spanish and
 * Italian text in that order, from which pick() takes the one for the current language.
 */
#pragma once

// The texts of the song's share sheet in the three languages.

#include "l10n/pick.hpp"

namespace bramet::score_share_texts {

inline constexpr TriText kTitle{"Share Score", "Compartir partitura", "Condividi Spartito"};
inline constexpr TriText kPrintTitle{"Print or save as PDF", "Imprimir o guardar como PDF", "Stampa o salva in PDF"};
// Subtitle of the print card for a text version. It promises the notation and transposition being
// read, which is why the card's action takes the viewer settings at the tap.
inline constexpr TriText kPrintText{
    "A sheet laid out in columns, with the notation and transposition you're reading",
    "Una hoja maquetada en columnas, con la notación y la transposición que estás leyendo",
    "Un foglio impaginato in colonne, con la notazione e la trasposizione che stai leggendo"};
// Takes the place of kPrintText for a PDF version, whose file is printed as it stands.
inline constexpr TriText kPrintPdf{"The score as it is, to a printer or a PDF file",
                                   "La partitura tal cual, a la impresora o a un archivo PDF",
                                   "Lo spartito così com'è, alla stampante o in un file PDF"};
inline constexpr TriText kChordProTitle{"Share ChordPro File (.cho)", "Compartir archivo ChordPro (.cho)",
                                        "Condividi file ChordPro (.cho)"};
inline constexpr TriText kChordProText{
    "Share the editable source file with other musicians or compatible apps",
    "Comparte el archivo de texto editable con otros músicos o apps compatibles",
    "Condividi il file di testo modificabile con altri musicisti o app compatibili"};
// Takes the place of kChordProText on the card that has no action.
inline constexpr TriText kChordProOther{"Available only for text-based scores",
                                        "Disponible solo para canciones en formato texto",
                                        "Disponibile solo per brani in formato testo"};
inline constexpr TriText kLyricsTitle{"Copy lyrics", "Copiar letra", "Copia testo"};
// Describes what copiedLyricsText keeps and drops, so the two have to change together.
inline constexpr TriText kLyricsText{"Words and section headings, no chords",
                                     "Letra y títulos de las secciones, sin acordes",
                                     "Parole e titoli delle sezioni, senza accordi"};
inline constexpr TriText kLyricsCopied{"Lyrics copied", "Letra copiada", "Testo copiato"};
// The error's text is appended directly, so the trailing space has to stay.
inline constexpr TriText kErrorPrefix{"Error: ", "Error: ", "Errore: "};
inline constexpr TriText kShare{"Share", "Compartir", "Condividi"};

}  // namespace bramet::score_share_texts
