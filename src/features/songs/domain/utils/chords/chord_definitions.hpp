#pragma once

// ChordPro {define} shapes: reading, writing, moving and renaming them, and the
// shapes one song defines for one instrument. Static and pure; values are
// immutable and usable from any thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "features/songs/domain/models/chord_diagram/chord_voicing.hpp"
#include "features/songs/domain/utils/chords/custom_chord_shape_codec.hpp"

namespace bramet {

struct ChordProDocument;

// Gives the new name of a chord (moved, or written in another notation).
using ChordRename = std::function<std::string(std::string_view)>;

struct ChordDefinition {
    std::string name;                        // as written in the line
    AbsoluteFrets frets;                     // absolute: none muted, 0 open
    std::vector<int> fingers;                // one per string, or empty
    std::optional<std::string> instrument;   // of a define-<instrument> line, lower-cased

    // The text inside the braces, e.g. "define: G base-fret 1 frets 3 2 0 0 0 3".
    static std::optional<ChordDefinition> parse(std::string_view directive);
    // A fret text such as x32010 or "x 10 12 12 11 10" for 4 to 6 strings.
    static std::optional<ChordDefinition> fromFretString(std::string_view name, std::string_view fretText);

    // {define: NAME base-fret B frets ... [fingers ...]}
    std::string toDirective() const;
    ChordVoicing toVoicing() const;
    // Moved by `semitones` frets and renamed; none when a fret would go below the nut.
    std::optional<ChordDefinition> shifted(int semitones, const ChordRename& rename) const;

    // Every line holding only a {define} moves; a shape that cannot move leaves an empty line.
    static std::string transposeText(std::string_view chordPro, int semitones, const ChordRename& rename);
    // The chord name of every {define} line is replaced; nothing else changes.
    static std::string renameText(std::string_view chordPro, const ChordRename& rename);

    std::string toString() const;
    bool operator==(const ChordDefinition&) const = default;
};

// The shapes one song defines for one instrument, one per chord, keyed by the
// chord's preference key so that every spelling of the chord finds its shape.
class AuthoredChordShapes {
public:
    // The value without shapes.
    static const AuthoredChordShapes& empty();
    // The {define} shapes of the document for the instrument (plain define lines and
    // define-<instrument> lines), moved by `semitones`; the first shape of a chord wins.
    static AuthoredChordShapes of(const ChordProDocument& document, std::optional<FrettedInstrument> instrument,
                                  int semitones);

    // The song's shape of a chord name as displayed (Db7 and C#7 find the same), or none.
    std::optional<ChordVoicing> operator[](std::string_view chordName) const;

    const std::unordered_map<std::string, ChordVoicing>& shapes() const { return _shapes; }
    bool isEmpty() const { return _shapes.empty(); }
    bool operator==(const AuthoredChordShapes&) const = default;

private:
    std::unordered_map<std::string, ChordVoicing> _shapes;
};

}  // namespace bramet
