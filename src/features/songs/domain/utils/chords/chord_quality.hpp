#pragma once

// The chord-quality vocabulary: one canonical suffix per quality (the key of
// the chord-shape data), the intervals of a suffix in semitones above the
// root, and the chain of simpler suffixes to try when a suffix has no shape
// or interval set. Static and pure; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/songs/domain/models/musical_chord.hpp"

namespace bramet {

struct ResolvedQuality {
    std::vector<int> intervals;  // ascending, distinct
    std::string suffix;          // the entry of the fallback chain that gave them

    bool operator==(const ResolvedQuality&) const = default;
};

class ChordQuality {
public:
    // The canonical suffix of variation + extension + alterations.
    static std::string suffixOf(const MusicalChord& chord);
    // "major" and "minor" for the plain triads; aliases mapped; anything
    // else comes back as written (without parentheses).
    static std::string canonicalSuffix(std::string_view suffix);
    // Semitones above the root (13 to 22 for the tensions), or none.
    static std::optional<std::vector<int>> intervalsOf(std::string_view canonicalSuffix);
    // The suffix itself first, then ever simpler ones, ending in major/minor.
    static std::vector<std::string> fallbackChain(std::string_view canonicalSuffix);
    static std::optional<ResolvedQuality> resolveIntervals(const MusicalChord& chord);
    // "7+" on the dominant of the key is an augmented seventh (E7+ in Am is
    // E7#5); elsewhere "7+" keeps its major-seventh reading.
    static std::string explicitSevenPlus(std::string_view chord, std::optional<std::string_view> key);
};

}  // namespace bramet
