#pragma once

// Chord helpers of the editor's chord palette: the chords used in a text,
// the seven chords of a key and the variants of a chosen chord. Never fail:
// unreadable input gives an empty list or is left out. Static; any thread.

#include <optional>
#include <string_view>
#include <vector>

#include "features/songs/domain/models/musical_chord.hpp"

namespace bramet {

class ChordUtils {
public:
    static std::optional<MusicalChord> parseChord(std::string_view text);
    // Major key: I ii iii IV V vi vii°; minor key (variation "m"): natural minor.
    static std::vector<MusicalChord> getDiatonicChords(std::string_view key);
    // Each distinct chord text once, in order of first use.
    static std::vector<MusicalChord> extractChordsFromText(std::string_view text);
    // The plain base chord first, then its family; the bass note is kept.
    static std::vector<MusicalChord> getChordExtensions(const MusicalChord& chord);
};

}  // namespace bramet
