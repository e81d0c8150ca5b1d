/*
 * Supplies the labels of the player controls, each through one pick call that lists the English,
 * Spanish and Italian wording in that order. The strings carry no language tag, so a swapped pair
 * would still compile and show the wrong language.
 */
#pragma once

// Texts of the listening layer and its players in the three languages.

#include <string>

#include "l10n/pick.hpp"

namespace bramet::listening_texts {

inline std::string positionInSong(const AppLocalizations& l) {
    return pick(l, {"Position in the song", "Posición en la canción", "Posizione nel brano"});
}
inline std::string playbackSpeed(const AppLocalizations& l) {
    return pick(l, {"Playback speed", "Velocidad de reproducción", "Velocità di riproduzione"});
}

// Spanish and Italian share a word here, but both places stay filled.
inline std::string pause(const AppLocalizations& l) { return pick(l, {"Pause", "Pausa", "Pausa"}); }
inline std::string play(const AppLocalizations& l) { return pick(l, {"Play", "Reproducir", "Riproduci"}); }
inline std::string back10(const AppLocalizations& l) {
    return pick(l, {"Back 10 seconds", "Retroceder 10 segundos", "Indietro di 10 secondi"});
}
inline std::string close(const AppLocalizations& l) { return pick(l, {"Close", "Cerrar", "Chiudi"}); }

}  // namespace bramet::listening_texts
