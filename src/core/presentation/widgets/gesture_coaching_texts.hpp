/*
 * Supplies the button labels and step sentences of the gesture tutorials, each picked from a list
 * by the current localizations. The lists run English, Spanish, Italian, and a new text must keep
 * that order.
 */
#pragma once

// Texts of the one-time gesture tutorials in the three languages ("Back"
// is the shared components' own).

#include <string>

#include "l10n/pick.hpp"

namespace bramet::coaching_texts {

inline std::string next(const AppLocalizations& l) { return pick(l, {"Next", "Siguiente", "Avanti"}); }
inline std::string done(const AppLocalizations& l) { return pick(l, {"Done", "Terminar", "Termina"}); }
inline std::string skip(const AppLocalizations& l) {
    return pick(l, {"Skip tutorial", "Saltar tutorial", "Salta tutorial"});
}
// This and the two sentences below share the signature of a step's text function, so a step can
// hold them directly and ask for the wording when it is shown.
inline std::string tapControls(const AppLocalizations& l) {
    return pick(l, {"Tap to show or hide controls", "Toca para mostrar u ocultar los controles",
                    "Tocca per mostrare o nascondere i controlli"});
}
inline std::string doubleTapFocus(const AppLocalizations& l) {
    return pick(l, {"Double tap for focus mode", "Toca dos veces para el modo enfoque",
                    "Doppio tap per la modalità focus"});
}
inline std::string swipeSong(const AppLocalizations& l) {
    return pick(l, {"Swipe left or right to change song", "Desliza a izquierda o derecha para cambiar de canción",
                    "Scorri a sinistra o destra per cambiare brano"});
}

}  // namespace bramet::coaching_texts
