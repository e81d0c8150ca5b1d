/*
 * Turns chord names into sized drawings. chordTiles resolves each shown name to its diagram name
 * and calls chordDiagramBox, which parses it and branches on the instrument to bassBox, pianoBoxOf
 * or fretboardBox. Those three fill a diagram description with scaled lengths and colour roles,
 * let the matching painter produce the primitives, and wrap them in a box of the computed size. A
 * name that cannot be read or has no shape gives nullopt at whichever step fails, and the tile is
 * kept without a drawing.
 */
#include "features/viewer/presentation/diagrams/chord_tiles.hpp"

#include <algorithm>

#include "features/songs/domain/utils/chords/bass_box.hpp"
#include "features/songs/domain/utils/chords/chord_parser.hpp"
#include "features/songs/domain/utils/chords/chord_quality.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/chords/piano_voicing.hpp"

namespace bramet {

namespace {

// Turns a parse that throws into nullopt, so one unreadable chord name does not stop the rest of
// the strip.
std::optional<MusicalChord> parsed(const std::string& name) {
    try {
        return ChordParser::parse(name);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// spacer gives the box its size; the items do not affect it, so callers must work out a width and
// height that cover the drawing.
LayoutBox boxOf(std::vector<Primitive> items, double width, double height) {
    LayoutBox box = spacer(width, height);
    box.items = std::move(items);
    return box;
}

}  // namespace

LayoutBox fretboardBox(const ChordVoicing& voicing, int capo, int stringCount, double scale, int minRows) {
    FretboardDiagram d;
    d.voicing = voicing;
    d.capo = capo;
    d.stringCount = stringCount;
    // A shape reaching beyond minRows adds rows and makes the box taller instead of being cut off.
    d.rows = std::max(minRows, voicing.highestFret());
    // The wide margins leave room for a fret number (left) and the capo label (right).
    double left = voicing.baseFret > 1 || d.rows > 4 ? 28 : 7;
    // Without a capo label 7 is enough. Six strings, no capo, four rows and base fret 1 at scale 1
    // give a width of 5 * 13 + 7 + 7 = 79; capo 2 makes it 65 + 7 + 26 = 98.
    double right = capo > 0 ? 26 : 7;
    d.stringSpacing = 13 * scale;
    d.fretSpacing = 18 * scale;
    d.topInset = 20 * scale;
    d.leftInset = left * scale;
    d.grid = d.nut = d.mark = Ink{ColorRole::onSurface};
    d.dot = Ink{ColorRole::primary};
    d.dotText = Ink{ColorRole::surface};
    d.label = Ink{ColorRole::onSurfaceVariant};
    d.capoInk = Ink{ColorRole::tertiary};
    double width = (stringCount - 1) * d.stringSpacing + (left + right) * scale;
    // The 28 is the top inset of 20 plus 8 below the grid: four rows at scale 1 give 4 * 18 + 28 =
    // 100.
    double height = d.rows * d.fretSpacing + 28 * scale;
    return boxOf(paintFretboard(d), width, height);
}

LayoutBox pianoBox(int root, const std::vector<int>& intervals, std::optional<int> bass, double scale) {
    PianoDiagram d;
    // Octave count and marked keys come from the same root, intervals and bass, and must stay in
    // step for the marks to fall on drawn keys.
    d.octaves = PianoVoicing::octavesFor(root, intervals, bass);
    d.marked = PianoVoicing::voicedSemitones(root, intervals, bass);
    d.bass = bass;
    d.keyWidth = 9 * scale;
    d.keyHeight = 42 * scale;
    d.whiteKey = Ink{ColorRole::pianoWhiteKey};
    d.blackKey = Ink{ColorRole::pianoBlackKey};
    d.outline = Ink{ColorRole::outline};
    d.whiteMark = d.blackMark = Ink{ColorRole::primary};
    d.bassMark = Ink{ColorRole::tertiary};
    // Seven white keys to an octave: two octaves at scale 1.25 are 14 * 11.25 = 157.5 wide and
    // 52.5 high.
    return boxOf(paintPiano(d), 7 * d.keyWidth * d.octaves, d.keyHeight);
}

LayoutBox bassBox(const BassBox& box, double scale) {
    BassDiagram d;
    // A box that starts at the nut has fret 1 as its first row; open notes are painted above the
    // grid.
    d.firstFret = box.startFret == 0 ? 1 : box.startFret;
    for (const auto& n : box.notes) d.notes.push_back(BassDiagramNote{n.string, n.fret, n.label, n.isBassNote});
    // The wider margin holds the first fret's number, which is drawn when the box does not start
    // at the nut.
    double left = box.startFret <= 1 ? 9 : 26;
    d.stringSpacing = 17 * scale;
    d.fretSpacing = 18 * scale;
    d.topInset = 20 * scale;
    d.leftInset = left * scale;
    d.grid = d.nut = Ink{ColorRole::onSurface};
    d.note = Ink{ColorRole::primaryContainer};
    d.noteText = Ink{ColorRole::onPrimaryContainer};
    d.root = Ink{ColorRole::primary};
    d.rootText = Ink{ColorRole::surface};
    // The height is the top inset 20, five frets of 18 and 8 below: 118. The width is three gaps
    // of 17 plus margins, 69 at the nut and 86 higher up.
    return boxOf(paintBass(d), (3 * 17 + left + 9) * scale, 118 * scale);
}

std::optional<int> slashBassOf(const MusicalChord& chord) {
    if (!chord.bassNote) return std::nullopt;
    auto bass = ChordTransposer::getPitchClass(*chord.bassNote);
    // Compared by pitch and not by spelling, so a bass written differently from the root but
    // sounding the same also counts as no slash bass. An unknown bass falls through and is
    // returned empty.
    if (bass && bass == ChordTransposer::getPitchClass(chord.root)) return std::nullopt;
    return bass;
}

std::optional<LayoutBox> pianoBoxOf(const MusicalChord& chord, double scale) {
    auto quality = ChordQuality::resolveIntervals(chord);
    auto root = ChordTransposer::getPitchClass(chord.root);
    // An unknown slash bass does not prevent the drawing; the chord is then shown without a bass
    // mark.
    if (!quality || !root) return std::nullopt;
    return pianoBox(*root, quality->intervals, slashBassOf(chord), scale);
}

std::optional<LayoutBox> chordDiagramBox(const std::string& diagramName, const std::string& shown,
                                         const ChordDiagramInputs& in) {
    auto chord = parsed(diagramName);
    if (!chord) return std::nullopt;
    // Bass and keyboard are settled before in.data is tested, because they are computed from the
    // chord and need no loaded shapes.
    if (in.instrument == InstrumentMode::bass) {
        auto box = BassBox::of(*chord, shown, in.rootOnly);
        if (!box) return std::nullopt;
        return bassBox(*box, 1);
    }
    if (in.instrument == InstrumentMode::keyboard) return pianoBoxOf(*chord, 1.25);
    if (!in.data) return std::nullopt;
    auto fretted = frettedInstrument(in.instrument);
    if (!fretted) return std::nullopt;
    std::optional<ChordVoicing> authored;
    if (in.authored) authored = (*in.authored)[diagramName];
    auto voicing = in.choices.voicingFor(*in.data, *fretted, *chord, authored);
    if (!voicing) return std::nullopt;
    return fretboardBox(*voicing, in.capo, in.data->stringCount(*fretted));
}

// Keeps the order and any repeats of `shown`. A name without an entry in diagramNames is looked up
// as itself.
std::vector<StripTile> chordTiles(const std::vector<std::string>& shown,
                                  const std::map<std::string, std::string>& diagramNames, const ChordDiagramInputs& in) {
    std::vector<StripTile> tiles;
    for (const auto& name : shown) {
        auto it = diagramNames.find(name);
        std::string lookup = it == diagramNames.end() ? name : it->second;
        tiles.push_back(StripTile{name, lookup, chordDiagramBox(lookup, name, in)});
    }
    return tiles;
}

}  // namespace bramet
