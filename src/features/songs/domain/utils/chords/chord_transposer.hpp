#pragma once

// Moves chord symbols by semitones and names them in a notation, choosing
// sharp or flat names; reads the root of a chord written with letter or
// Latin names. Static and pure; any thread. A token without a recognisable
// root always comes back unchanged, so user text is never damaged.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/domain/score_enums.hpp"

namespace bramet {

// A chord split into its root as written and the rest as written.
struct ParsedChordRoot {
    std::string quality;
    std::string root;

    bool operator==(const ParsedChordRoot&) const = default;
};

struct ChordRootReading {
    int pitchClass = 0;
    std::string quality;

    bool operator==(const ChordRootReading&) const = default;
};

enum class RootReading { strict, lenient };

class ChordTransposer {
public:
    static std::string transposeChord(std::string_view token, int semitones,
                                      ChordNotation chordNotation = ChordNotation::angloSaxon,
                                      PreferredAccidentals preferredAccidentals = PreferredAccidentals::automatic);

    // The accidentals to use for the chords of a song in `key` after moving
    // it by `shift`: flats for the flat keys, sharps for the sharp ones.
    static PreferredAccidentals forKey(PreferredAccidentals accidentals, std::optional<std::string_view> key,
                                       int shift);

    // The pitch class of the root of a chord or key; lenient, so "Bar" is B.
    static std::optional<int> getPitchClass(std::string_view text);

    // The root's pitch class and the quality as written; the quality must
    // read as a chord suffix.
    static std::optional<ChordRootReading> parseRoot(std::string_view chord);

    static const std::array<std::string_view, 12>& getSharpNotes(ChordNotation notation);
    static const std::array<std::string_view, 12>& getFlatNotes(ChordNotation notation);

    // Splits a chord into root and quality (trimmed first). Strict reading
    // wants a quality that is a chord suffix or built of common chord signs;
    // lenient reading then falls back to the longest root name.
    static std::optional<ParsedChordRoot> parseChordRoot(std::string_view text,
                                                         RootReading reading = RootReading::strict);

    // One chord without slash handling.
    static std::string transposeSingleChord(std::string_view chord, int semitones,
                                            PreferredAccidentals accidentals, ChordNotation notation);

    // Whole ChordPro texts (defined in chord_text_transposer.cpp). Every
    // bracketed chord and every {define} shape moves by `semitones`, in letter
    // names; a shape that would fall below the nut leaves an empty line.
    static std::string transposeText(std::string_view chordPro, int semitones);
    // Every bracketed chord and {define} chord name written in `notation`,
    // not moved.
    static std::string convertChordProText(std::string_view chordPro, ChordNotation notation);
};

}  // namespace bramet
