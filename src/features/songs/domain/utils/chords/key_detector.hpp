#pragma once

// Names the key of a song from its chords (a key-profile correlation with
// phrase-ending and first/last-chord bonuses) and reads a key written in a
// {key} directive. Pure except the one-entry cache of `songKey`, which is
// guarded so any thread may call it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/songs/domain/models/musical_chord.hpp"

namespace bramet {

class KeyDetector {
public:
    // The key field trimmed when not blank; else the detected key of the
    // text; none when no key can be found.
    static std::optional<std::string> songKey(std::optional<std::string_view> keyField, std::string_view text);
    // A key name such as "G", "Em", "Bb", or "" when the text has no chord.
    static std::string detectKeyFromText(std::string_view text);
    // The first {key} directive's value when it is a plain key name.
    static std::optional<std::string> writtenIn(std::optional<std::string_view> text);
    // The chords of ChordPro (or chords-over-lyrics) text in order of appearance.
    static std::vector<MusicalChord> extractChordsSequence(std::string_view text);
};

}  // namespace bramet
