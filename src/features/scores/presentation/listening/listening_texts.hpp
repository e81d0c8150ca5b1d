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

}  // namespace bramet::listening_texts
