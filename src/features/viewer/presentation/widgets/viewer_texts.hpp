/*
 * Holds fixed texts as compile-time constants, each with its three language variants side by side,
 * plus one function that builds a sentence around a key name. Callers pass a constant to pick()
 * with the current localizations to get the variant to show. The key change banner and the sheet
 * cover in this folder take their labels, tooltips and accessible names from here.
 */
#pragma once

// The viewer's own texts in the three languages.

#include "l10n/pick.hpp"

namespace bramet::viewer_texts {

// The variants go English, Spanish, Italian. The order is positional, so a swapped pair would
// compile and show the wrong language.
inline constexpr TriText markKeyChange{"Mark the key change?", "¿Marcar el cambio de tonalidad?",
                                       "Segnare il cambio di tonalità?"};
inline constexpr TriText no{"No", "No", "No"};
inline constexpr TriText yes{"Yes", "Sí", "Sì"};
inline constexpr TriText keyChangeMarked{"Key change marked", "Cambio de tonalidad marcado",
                                         "Cambio di tonalità segnato"};
inline constexpr TriText wontAskAgain{"I won't ask again for this spot", "No volveré a preguntar por este punto",
                                      "Non te lo chiedo più per questo punto"};
inline constexpr TriText undo{"Undo", "Deshacer", "Annulla"};
inline constexpr TriText answerNotSaved{"Could not save the answer", "No se pudo guardar la respuesta",
                                        "Impossibile salvare la risposta"};
inline constexpr TriText answerNotUndone{"Could not take the answer back", "No se pudo deshacer la respuesta",
                                         "Impossibile annullare la risposta"};
inline constexpr TriText tempoNotSaved{"Could not save the tempo and speed", "No se pudo guardar el tempo ni la velocidad",
                                       "Impossibile salvare tempo e velocità"};
inline constexpr TriText searchingCover{"Searching for cover art...", "Buscando portada...",
                                        "Ricerca copertina in corso..."};
inline constexpr TriText coverFailed{"The cover art could not be retrieved.", "No se pudo obtener la portada.",
                                     "Non è stato possibile recuperare la copertina."};
inline constexpr TriText tooLong{
    "This song doesn't fit on one screen: the text stays at the minimum size and scrolls",
    "La canción no cabe entera: el texto queda al mínimo y se desplaza",
    "Il brano non entra tutto: il testo resta al minimo e si scorre"};
inline constexpr TriText stallNote{"YouTube is waiting: an ad or loading", "YouTube está en espera: anuncio o carga",
                                   "YouTube è in attesa: pubblicità o caricamento"};

// The tooltip of a proposal banner: the key seems to go down (step < 0) or up.
inline std::string keyChangeTooltip(const AppLocalizations& l10n, int step, const std::string& key) {
    // A step of 0 falls through to the upward wording. With step -2 and key "G" the English result
    // is "The key seems to go down to G here. Mark it?".
    if (step < 0) {
        TriText t{"The key seems to go down to ", "Parece que aquí la tonalidad baja a ",
                  "Qui sembra che la tonalità scenda a "};
        // The sentence is split around the key because the word order differs: English puts "here"
        // after the key, while Spanish and Italian have it in the first half. The first half ends
        // with a space and the tail brings its own spacing or full stop, so the key is joined as
        // it is.
        TriText tail{" here. Mark it?", ". ¿Marcarla?", ". Segnarla?"};
        return pick(l10n, t) + key + pick(l10n, tail);
    }
    TriText t{"The key seems to go up to ", "Parece que aquí la tonalidad sube a ", "Qui sembra che la tonalità salga a "};
    TriText tail{" here. Mark it?", ". ¿Marcarla?", ". Segnarla?"};
    return pick(l10n, t) + key + pick(l10n, tail);
}

}  // namespace bramet::viewer_texts
