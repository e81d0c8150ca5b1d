/*
 * Returns the wording of buttons, hints and failure messages, chosen by pick() from the given
 * localizations. Each list is in the order English, Spanish, Italian, and nothing but that order
 * marks the language: a swapped pair would still compile and show the wrong text. The functions
 * are inline so that several sources can include this header.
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

// Spanish and Italian share a word here, yet both places are filled to keep the order.
inline std::string pause(const AppLocalizations& l) { return pick(l, {"Pause", "Pausa", "Pausa"}); }
inline std::string play(const AppLocalizations& l) { return pick(l, {"Play", "Reproducir", "Riproduci"}); }
// The ten is written into each text and is not a parameter, so a button with another step needs
// other words.
inline std::string back10(const AppLocalizations& l) {
    return pick(l, {"Back 10 seconds", "Retroceder 10 segundos", "Indietro di 10 secondi"});
}
inline std::string close(const AppLocalizations& l) { return pick(l, {"Close", "Cerrar", "Chiudi"}); }
// The audio player's restart button uses this as both its tooltip and its accessible name.
inline std::string fromTheTop(const AppLocalizations& l) {
    return pick(l, {"From the top", "Desde el principio", "Da capo"});
}
inline std::string listen(const AppLocalizations& l) { return pick(l, {"Listen", "Escuchar", "Ascolta"}); }
inline std::string chooserTitle(const AppLocalizations& l) {
    return pick(l, {"What do you want to listen to?", "¿Qué quieres escuchar?", "Cosa vuoi ascoltare?"});
}
inline std::string listenHint(const AppLocalizations& l) {
    return pick(l, {"Hold to add or change what you listen to", "Mantén pulsado para añadir o cambiar lo que escuchas",
                    "Tieni premuto per aggiungere o cambiare cosa ascolti"});
}
inline std::string cannotPlayFile(const AppLocalizations& l) {
    return pick(l, {"I cannot play this file.", "No consigo reproducir este archivo.",
                    "Non riesco a riprodurre questo file."});
}
inline std::string onlyOnYoutube(const AppLocalizations& l) {
    return pick(l, {"This video can only be watched on YouTube.", "Este vídeo solo se puede ver en YouTube.",
                    "Questo video si può guardare solo su YouTube."});
}
inline std::string cannotOpenLink(const AppLocalizations& l) {
    return pick(l, {"I cannot open this link.", "No consigo abrir este enlace.", "Non riesco ad aprire questo link."});
}
inline std::string linksNotSaved(const AppLocalizations& l) {
    return pick(l, {"The links were not saved.", "No se guardaron los enlaces.", "I link non sono stati salvati."});
}
// Says "here" and leaves open whether the video plays elsewhere; onlyOnYoutube() is the text that
// names the place.
inline std::string cannotPlayVideo(const AppLocalizations& l) {
    return pick(l, {"I cannot play this video here.", "No consigo reproducir este vídeo aquí.",
                    "Non riesco a riprodurre questo video qui."});
}

}  // namespace bramet::listening_texts
