#pragma once

// The print model of one song: what is printed (chord names already in the
// reader's notation, transposition and capo; sections with their labels;
// lyric, chord, tab, key-change and divider lines; header facts; chord
// diagrams), with no decision yet about where. Plain immutable values with
// no service inside, so a finished sheet is copied to the render worker.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "features/songs/domain/models/chord_diagram/chord_voicing.hpp"
#include "core/domain/score_enums.hpp"
#include "features/songs/domain/utils/chords/bass_box.hpp"

namespace bramet {

struct SheetMeta {
    std::string label;
    std::string value;
    bool operator==(const SheetMeta&) const = default;
};

// One run of a line: the chord (as printed) or annotation, and the lyric after it.
struct SheetChunk {
    std::optional<std::string> chord;
    std::optional<std::string> annotation;
    std::string text;
    bool hasMark() const { return chord.has_value() || annotation.has_value(); }
    bool operator==(const SheetChunk&) const = default;
};

struct LyricSheetLine {
    std::vector<SheetChunk> chunks;
    bool operator==(const LyricSheetLine&) const = default;
};
struct ChordSheetLine {
    std::vector<SheetChunk> chunks;
    bool operator==(const ChordSheetLine&) const = default;
};
struct TabChord {
    SheetChunk chunk;
    int column = 0;  // text column of the ruler line
    bool operator==(const TabChord&) const = default;
};
struct TabSheetLine {
    std::vector<std::string> lines;
    std::optional<std::string> repeat;  // "x2"
    std::vector<TabChord> chords;
    bool operator==(const TabSheetLine&) const = default;
};
struct KeyChangeSheetLine {
    std::string text;  // "1 = A"
    bool operator==(const KeyChangeSheetLine&) const = default;
};
struct DividerSheetLine {
    bool operator==(const DividerSheetLine&) const = default;
};
using SheetLine = std::variant<LyricSheetLine, ChordSheetLine, TabSheetLine, KeyChangeSheetLine, DividerSheetLine>;

struct SheetSection {
    std::optional<std::string> label;  // localized, printed upper-case
    std::vector<SheetChunk> labelChunks;
    bool chorus = false;
    std::vector<SheetLine> lines;
    bool isEmpty() const { return !label && labelChunks.empty() && lines.empty(); }
    bool operator==(const SheetSection&) const = default;
};

struct FretSheetDiagram {
    std::string name;
    ChordVoicing voicing;
    int strings = 6;
    int capo = 0;
    bool operator==(const FretSheetDiagram&) const = default;
};
struct PianoSheetDiagram {
    std::string name;
    std::vector<int> keys;  // semitones from the first C of the drawn keyboard
    int octaves = 2;
    std::optional<int> bass;  // pitch class of a slash bass other than the root
    bool operator==(const PianoSheetDiagram&) const = default;
};
struct BassSheetDiagram {
    std::string name;
    BassBox box;
    bool operator==(const BassSheetDiagram&) const = default;
};
using SheetDiagram = std::variant<FretSheetDiagram, PianoSheetDiagram, BassSheetDiagram>;
const std::string& diagramName(const SheetDiagram& diagram);

struct SongSheet {
    std::string title;
    std::optional<std::string> subtitle;
    std::optional<std::string> note;
    std::vector<SheetMeta> meta;
    std::vector<SheetDiagram> diagrams;
    std::vector<SheetSection> sections;
    bool operator==(const SongSheet&) const = default;
};

// The viewer settings that shape a print.
struct SheetReading {
    int transposeOffset = 0;
    int capo = 0;
    InstrumentMode instrument = InstrumentMode::keyboard;
    PreferredAccidentals preferredAccidentals = PreferredAccidentals::automatic;
    ChordNotation chordNotation = ChordNotation::angloSaxon;
    bool showSectionHeaders = true;
    bool showMetadata = true;
    std::optional<ChordNotation> degrees;  // nashville or roman
    NashvilleMinor nashvilleMinor = NashvilleMinor::relative;

    bool usesCapo() const { return instrument == InstrumentMode::guitar || instrument == InstrumentMode::ukulele; }
    bool isFretted() const { return usesCapo() || instrument == InstrumentMode::bass; }
    // The shapes to play with the capo on: chord lines and diagrams use it; the key stays sounding.
    int chordOffset() const { return usesCapo() ? transposeOffset - capo : transposeOffset; }
    bool operator==(const SheetReading&) const = default;
};

// The header words and the section label function, in the reader's language.
struct SheetLabels {
    std::string key = "Key";
    std::string capo = "Capo";
    std::string bpm = "BPM";
    std::string time = "Time";
    std::string duration = "Duration";
    std::function<std::string(std::string_view)> sectionLabel;
};

// A chord name and an optional song-authored voicing to a diagram, or none.
using SheetDiagramLookup = std::function<std::optional<SheetDiagram>(const std::string&, const std::optional<ChordVoicing>&)>;

}  // namespace bramet
