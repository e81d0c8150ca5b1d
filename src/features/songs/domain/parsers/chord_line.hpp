#pragma once

// Recognises the chord lines of plain chord sheets (a line of chord symbols
// standing above its lyric) and cuts them into pieces anchored at their
// columns. Columns count UTF-16 code units from the start of the line, so a
// chord keeps its place over accented lyrics. Pure and stateless; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bramet {

// A chord of a chord line: `chord` exactly as written (never the letter form).
struct ChordPiece {
    int column = 0;
    std::string before;  // "(" or empty
    std::string chord;
    std::string after;   // a run of ")" and "*", or empty

    bool operator==(const ChordPiece&) const = default;
    std::string toString() const;
};

// Anything else on a chord line: bars, repeat marks, noise, a leading label
// ("Intro:"), a chord-like token with a digit that is no chord, or the
// trailing remark.
struct MarkPiece {
    int column = 0;
    std::string text;
    bool isLabel = false;
    bool isMisspelled = false;

    bool operator==(const MarkPiece&) const = default;
    std::string toString() const;
};

using ChordLinePiece = std::variant<ChordPiece, MarkPiece>;

int columnOf(const ChordLinePiece& piece);
std::string toString(const ChordLinePiece& piece);

// One white-space-free token that is a chord, with its bars and marks.
struct ChordToken {
    std::string leadingBars;
    std::string before;
    std::string chord;        // as written, e.g. "DOm"
    std::string letterChord;  // letter-name root, e.g. "Cm", or "N.C."
    std::string after;
    std::string trailingBars;

    bool operator==(const ChordToken&) const = default;
    std::string toString() const;

    // The pieces of this token standing at `column` with `length` UTF-16 units.
    std::vector<ChordLinePiece> piecesAt(int column, int length) const;
};

class ChordLine {
public:
    static bool isChordLine(std::string_view line);
    static bool isChordLine(std::u16string_view line);

    // None when the line is no chord line.
    static std::optional<std::vector<ChordLinePiece>> pieces(std::string_view line);
    static std::optional<std::vector<ChordLinePiece>> pieces(std::u16string_view line);
    // pieces() of a line already known to be valid UTF-8 (no byte would
    // read as U+FFFD), without checking it again.
    static std::optional<std::vector<ChordLinePiece>> piecesOfValidUtf8(std::string_view line);

    // None when the token is no chord.
    static std::optional<ChordToken> chordOf(std::string_view token);
    static std::optional<ChordToken> chordOf(std::u16string_view token);

    // Tokens that may stand among chords without being chords: bars, repeat
    // counts, arrows, dots, fret strings.
    static bool isNoise(std::string_view token);
    static bool isNoise(std::u16string_view token);
};

}  // namespace bramet
