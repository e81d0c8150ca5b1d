/*
 * Builds the chord diagrams of the strip, one tile per shown name. A tile's lookup name is parsed,
 * then the chosen instrument picks the route: a bass box, a piano keyboard or a fretboard with the
 * voicing the reader's choices lead to. Each route fills a diagram description with sizes and
 * colour roles, paints it into primitives and wraps them in a box of matching size. A step that
 * finds no answer gives no diagram instead of an error.
 */
#include "features/scores/presentation/viewer/diagrams/chord_tiles.hpp"

#include <algorithm>

#include "features/scores/domain/utils/chords/bass_box.hpp"
#include "features/scores/domain/utils/chords/chord_parser.hpp"
#include "features/scores/domain/utils/chords/chord_quality.hpp"
#include "features/scores/domain/utils/chords/chord_transposer.hpp"
#include "features/scores/domain/utils/chords/piano_voicing.hpp"

namespace bramet {

namespace {

// A name the parser rejects by throwing becomes an empty result, so one odd chord does not stop
// the whole strip.
std::optional<MusicalChord> parsed(const std::string& name) {
    try {
        return ChordParser::parse(name);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The spacer supplies the box's size; the painted items do not change it, so width and height must
// cover what was painted.
LayoutBox boxOf(std::vector<Primitive> items, double width, double height) {
    LayoutBox box = spacer(width, height);
    box.items = std::move(items);
    return box;
}

}  // namespace

LayoutBox fretboardBox(const ChordVoicing& voicing, int capo, int stringCount, double scale) {
    FretboardDiagram d;
    d.voicing = voicing;
    d.capo = capo;
    d.stringCount = stringCount;
    // At least four rows are drawn: base fret 5 with highest fret 9 needs 5, while base 1 with
    // highest 3 is raised from 3 to 4.
    d.rows = std::max(4, voicing.highestFret() - voicing.baseFret + 1);
    d.stringSpacing = 13 * scale;
    d.fretSpacing = 16 * scale;
    d.topInset = 20 * scale;
    d.leftInset = 20 * scale;
    d.grid = d.nut = d.mark = Ink{ColorRole::onSurface};
    d.dot = Ink{ColorRole::primary};
    d.dotText = Ink{ColorRole::surface};
    d.label = Ink{ColorRole::onSurfaceVariant};
    d.capoInk = Ink{ColorRole::tertiary};
    // Six strings at scale 1 give 2 * 20 + 5 * 13 = 105 wide, and four rows give 20 + 4 * 16 + 16
    // = 100 high.
    double width = 2 * d.leftInset + (stringCount - 1) * d.stringSpacing;
    double height = d.topInset + d.rows * d.fretSpacing + 16 * scale;
    return boxOf(paintFretboard(d), width, height);
}

std::optional<LayoutBox> chordDiagramBox(const std::string& diagramName, const std::string& shown,
                                         const ChordDiagramInputs& in) {
    auto chord = parsed(diagramName);
    if (!chord) return std::nullopt;
    if (in.instrument == InstrumentMode::bass) {
        auto bass = BassBox::of(*chord, shown, in.rootOnly);
        if (!bass) return std::nullopt;
        BassDiagram d;
        // A box starting at fret 0 is drawn from fret 1; other start frets pass unchanged.
        d.firstFret = bass->startFret == 0 ? 1 : bass->startFret;
        for (const auto& n : bass->notes) d.notes.push_back(BassDiagramNote{n.string, n.fret, n.label, n.isBassNote});
        d.grid = d.nut = Ink{ColorRole::onSurface};
        d.note = Ink{ColorRole::primaryContainer};
        d.noteText = Ink{ColorRole::onPrimaryContainer};
        d.root = Ink{ColorRole::primary};
        d.rootText = Ink{ColorRole::surface};
        // Three string gaps between two insets make the width of four strings; the height is fixed
        // whatever the notes are.
        return boxOf(paintBass(d), 2 * d.leftInset + 3 * d.stringSpacing, 118);
    }
    if (in.instrument == InstrumentMode::keyboard) {
        auto quality = ChordQuality::resolveIntervals(*chord);
        auto root = ChordTransposer::getPitchClass(diagramName);
        if (!quality || !root) return std::nullopt;
        std::optional<int> bass;
        // "C/E" marks E as the bass, while "C/C" drops it again because it equals the root and
        // needs no mark of its own.
        if (auto slash = diagramName.find('/'); slash != std::string::npos) {
            bass = ChordTransposer::getPitchClass(diagramName.substr(slash + 1));
            if (bass == *root) bass.reset();
        }
        PianoDiagram d;
        d.octaves = PianoVoicing::octavesFor(*root, quality->intervals, bass);
        d.marked = PianoVoicing::voicedSemitones(*root, quality->intervals, bass);
        d.bass = bass;
        d.keyWidth = 12 * 1.25;
        d.keyHeight = 42 * 1.25;
        d.whiteKey = Ink{ColorRole::surface};
        d.blackKey = Ink{ColorRole::onSurface};
        d.outline = Ink{ColorRole::outline};
        d.whiteMark = d.blackMark = Ink{ColorRole::primary};
        d.bassMark = Ink{ColorRole::tertiary};
        // An octave has seven white keys, so two octaves are 14 * 15 = 210 wide.
        return boxOf(paintPiano(d), d.octaves * 7 * d.keyWidth, d.keyHeight);
    }
    // Only the fretted route needs the voicing data; bass and keyboard have returned by now.
    if (!in.data) return std::nullopt;
    auto fretted = frettedInstrument(in.instrument);
    if (!fretted) return std::nullopt;
    std::optional<ChordVoicing> authored;
    if (in.authored) authored = (*in.authored)[diagramName];
    auto voicing = in.choices.voicingFor(*in.data, *fretted, *chord, authored);
    if (!voicing) return std::nullopt;
    return fretboardBox(*voicing, in.capo, in.data->stringCount(*fretted));
}

std::vector<StripTile> chordTiles(const std::vector<std::string>& shown,
                                  const std::map<std::string, std::string>& diagramNames, const ChordDiagramInputs& in) {
    std::vector<StripTile> tiles;
    for (const auto& name : shown) {
        auto it = diagramNames.find(name);
        // A name with no entry in the map is looked up as it stands.
        std::string lookup = it == diagramNames.end() ? name : it->second;
        // The tile is added even when its diagram is empty, so the result keeps the order and
        // length of the shown names.
        tiles.push_back(StripTile{name, lookup, chordDiagramBox(lookup, name, in)});
    }
    return tiles;
}

}  // namespace bramet
