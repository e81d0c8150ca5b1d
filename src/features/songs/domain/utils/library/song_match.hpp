#pragma once

// Whether two title and artist pairs name the same song, in a forgiving
// comparison form. Pure.

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

// Lower case, Latin accents folded (ß to ss), "&" to "and", apostrophes
// dropped, every run of non-letters and non-digits to one blank, trimmed.
std::string normalizeSongText(std::string_view text);

// Equal comparison titles (never when the sought one is empty); artists
// decide only when both are known.
bool isSameSong(std::string_view title, std::string_view artist, std::string_view candidateTitle,
                const std::optional<std::string>& candidateArtist);

}  // namespace bramet
