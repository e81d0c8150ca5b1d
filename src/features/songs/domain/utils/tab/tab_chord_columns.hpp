#pragma once

// Chord rulers and repeat notes around tab blocks. A chord-only line written
// right before a tab block names the chords over the tab's columns; a line
// such as 'x2' right after it says how often the riff is played. The viewer
// and printing draw both with the tab instead of as lines of their own.
// Pure functions, any thread.

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "features/songs/domain/models/chordpro_document.hpp"

namespace bramet {

// A chord or annotation of a ruler and the text column (UTF-16 units) at
// which its bracket group begins in the line as written.
struct ChordColumn {
    int column = 0;
    ChordProSegment segment;

    bool operator==(const ChordColumn&) const = default;
    std::string toString() const;
};

std::ostream& operator<<(std::ostream& out, const ChordColumn& value);

// The columns of the line's chords and annotations, in segment order. A chord
// takes its length plus its two brackets, an annotation its length plus the
// four characters of its star form ("[* " and "]"), a bar annotation "|" the
// one column of the bar line it stands for; then the segment's text follows.
std::vector<ChordColumn> chordColumnsOf(const ChordProLine& line);

// Whether `line` is a chord ruler over the tab block `next` (none: no next line).
bool isChordRulerOverTab(const ChordProLine& line, const ChordProLine* next);

// The repeat note ('x2', '3x') that `line` holds for the tab block before
// it, or none.
std::optional<std::string> repeatAfterTab(const ChordProLine* line, const ChordProLine* previous);

}  // namespace bramet

template <>
struct std::hash<bramet::ChordColumn> {
    std::size_t operator()(const bramet::ChordColumn& v) const noexcept;
};
