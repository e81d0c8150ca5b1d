#pragma once

// The chords a song uses, as the chord diagrams show them, and the names to
// look their diagrams up under when a chord is shown in another form (German
// H, a 7+ made explicit, a Nashville or Roman degree). Static and pure; any
// thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/songs/domain/models/chordpro_document.hpp"
#include "core/domain/score_enums.hpp"

namespace bramet {

class UsedChords {
public:
    // Every chord of the document once, in order of first use: marks
    // stripped, a 7+ on the key's dominant made explicit (unless the song
    // defines that chord), moved by `semitones` and named in the notation.
    static std::vector<std::string> of(const ChordProDocument& document, ChordNotation notation,
                                       PreferredAccidentals accidentals, const std::optional<std::string>& key,
                                       int semitones);

    // Shown name -> name to look the diagram up under. German names map back
    // to letter names (with or without a key); otherwise only chords whose
    // 7+ the key makes explicit are mapped.
    static std::map<std::string, std::string> diagramNames(const ChordProDocument& document, ChordNotation notation,
                                                           PreferredAccidentals accidentals,
                                                           const std::optional<std::string>& key, int semitones);

    // Degree label as shown -> chord name to look up, for the chords of
    // `lines` counted in `lineKey`. The first chord met for a label wins.
    // `notation` must be a letter notation (callers replace German).
    static std::map<std::string, std::string> nashvilleNames(
        const ChordProDocument& document, ChordNotation notation, const std::vector<ChordProLine>& lines,
        const std::optional<std::string>& lineKey, NashvilleMinor minorChoice, PreferredAccidentals accidentals,
        bool roman, const std::optional<std::string>& key, int semitones);
};

}  // namespace bramet
