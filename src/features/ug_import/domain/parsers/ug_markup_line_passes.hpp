#pragma once

// The line passes of the Ultimate Guitar markup converter: chord fingerings,
// repeat counts, bar lines, notes in parentheses and tablature staves. Each
// pass takes the whole text (chords already written "[G]" at their columns,
// chord lines still above their lyrics) and returns the whole text; a test
// that does not hold leaves its line as it was. Lines are split at LF and
// positions count UTF-16 code units. Static and pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

// A lettered string line of a tab staff with the words written after its
// last bar ("x3", "let ring").
struct UgStaffLine {
    std::u16string staff;
    std::optional<std::u16string> tail;

    bool operator==(const UgStaffLine&) const = default;
};

class UgMarkupLinePasses {
public:
    static std::u16string normalizeFingeringLines(std::u16string_view text);
    static std::u16string parseFingerings(std::u16string_view text);
    static std::u16string extractRepeatMarkers(std::u16string_view text);
    static std::u16string repeatNotesUnderChords(std::u16string_view text);
    static std::u16string fretsUnderChord(std::u16string_view text);
    static std::u16string splitBarSections(std::u16string_view text);
    static std::u16string instructionNotes(std::u16string_view text);
    static std::u16string parsePipes(std::u16string_view text);
    static std::u16string standaloneNotes(std::u16string_view text);
    static std::u16string fixTabLines(std::u16string_view text);
    static std::u16string wrapTabLines(std::u16string_view text);

    // Line kinds shared with the converter's chain.
    static bool isChordOnlyLine(std::u16string_view line);
    static bool isChordLineWithPipes(std::u16string_view line);
    static bool isPlainChordLine(std::u16string_view line);
    static bool hasStaffStart(std::u16string_view line);
    static bool isDirectiveLine(std::u16string_view line);

    static bool isChordName(std::u16string_view text);
    static bool looksLikeFrets(std::u16string_view frets);
    static bool isInstruction(std::u16string_view note);
    static std::u16string withLastStringInParentheses(std::u16string_view frets);
    static std::optional<UgStaffLine> staffLine(std::u16string_view line);

    // The text with every "[…]" group (one character at least) removed,
    // found in one left-to-right scan so a line of lone "[" stays linear.
    static std::u16string withoutBracketGroups(std::u16string_view line);
};

}  // namespace bramet
