#pragma once

// The one chord-symbol grammar shared by chord parsing, chord-line
// recognition, section headings, web import and key detection. Both patterns
// ignore letter case. Capture groups: 1 root with accidental (letter, Latin
// syllable or N.C.), 2 variation, 3 extension, 4 added tone (sus/add, maybe
// in parentheses), 5 alterations, 6 bass note. Alternatives are tried in the
// written order, so Csus4 reads as "sus" + "4" and Cmaj7 as extension "maj7".
// Compiled once on first use; any thread.

#include <string_view>

#include "core/text/regex.hpp"

namespace bramet {

class ChordRegex {
public:
    // A whole chord symbol (anchored at both ends).
    static const text::Regex& strictPattern();
    // A chord inside running text: starts at a word boundary and must be
    // followed by white space, the end, "]" or ")".
    static const text::Regex& visualPattern();

    // strictPattern().test(symbol), answered by a hand-written scan of the
    // grammar for ASCII symbols (the chord-line and heading paths ask it of
    // every word of a sheet) and by the pattern itself for any other, whose
    // letters fold by Unicode's case rules.
    static bool isStrictChord(std::string_view symbol);
    static bool isStrictChord(std::u16string_view symbol);

    static const std::string_view strictSource;
    static const std::string_view visualSource;
};

}  // namespace bramet
