#pragma once

// The text forms of a custom chord shape ("x 3 2 0 1 0", "0 3 2 0 1 0") and the
// voicing built from absolute frets. Static and pure.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/songs/domain/models/chord_diagram/chord_voicing.hpp"

namespace bramet {

// Absolute frets per string, lowest-pitched first: none muted, 0 open.
using AbsoluteFrets = std::vector<std::optional<int>>;

class CustomChordShapeCodec {
public:
    static constexpr int maxFret = 24;

    // One token per string: "x"/"X" muted or a fret 0..24; none for anything else.
    static std::optional<AbsoluteFrets> parseFrets(std::string_view text);
    // Exactly `count` fingers; a text that does not fit gives `count` zeros.
    static std::vector<int> parseFingers(std::string_view text, std::size_t count);
    static std::string formatFrets(const AbsoluteFrets& frets);
    static std::string formatFingers(const std::vector<int>& fingers);

    // Frets relative to the base fret (the rule of `baseFretOf` when none is given).
    static ChordVoicing voicingOf(const AbsoluteFrets& frets, const std::vector<int>& fingers,
                                  std::optional<int> baseFret = std::nullopt);
    // Frets on which one finger holds two or more strings, ascending.
    static std::vector<int> barresOf(const std::vector<int>& relativeFrets, const std::vector<int>& fingers);

    // A diagram starts at the nut unless the shape reaches above fret 5; then it
    // starts at the lowest fretted fret.
    static int baseFretOf(const AbsoluteFrets& frets);
    // -1 muted, 0 open, fret - baseFret + 1 otherwise.
    static std::vector<int> relativeFrets(const AbsoluteFrets& frets, int baseFret);
};

namespace chord_text {

// Splits at runs of Unicode white space; no empty parts.
std::vector<std::string> splitAtWhiteSpace(std::string_view text);
// A decimal integer covering the whole token ("-3" allowed), none when out of range.
std::optional<int> parseInt(std::string_view token);

}  // namespace chord_text

}  // namespace bramet
