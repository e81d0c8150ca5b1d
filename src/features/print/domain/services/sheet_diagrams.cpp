/*
 * Turns a chord name into the diagram for one instrument. The name is parsed first, then the
 * instrument picks the bass box, the fretted shape or the piano keys, and a step that finds
 * nothing ends the lookup with no diagram. Diagrams carry the name as passed in, not one rebuilt
 * from the parsed chord.
 */
#include "features/print/domain/services/sheet_diagrams.hpp"

#include <stdexcept>

#include "features/songs/domain/utils/chords/bass_box.hpp"
#include "features/songs/domain/utils/chords/chord_parser.hpp"
#include "features/songs/domain/utils/chords/chord_quality.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/chords/piano_voicing.hpp"

namespace bramet {

std::optional<SheetDiagram> SheetDiagrams::operator()(const std::string& name,
                                                      const std::optional<ChordVoicing>& authored) const {
    std::optional<MusicalChord> parsed;
    try {
        parsed = ChordParser::parse(name);
    } catch (const InvalidChordSymbolError&) {
        return std::nullopt;
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    // Both failures have returned by now, so `parsed` holds a chord, and it outlives this
    // reference.
    const MusicalChord& chord = *parsed;
    switch (instrument) {
        case InstrumentMode::bass: {
            auto box = BassBox::of(chord, name, bassRootOnly);
            if (!box) return std::nullopt;
            return BassSheetDiagram{name, *box};
        }
        case InstrumentMode::guitar:
        case InstrumentMode::ukulele: {
            const FrettedInstrument fretted =
                instrument == InstrumentMode::guitar ? FrettedInstrument::guitar : FrettedInstrument::ukulele;
            // The repository may be null or not yet hold this instrument's shapes; the bass and
            // keyboard cases do without it.
            if (!repository || !repository->isLoaded(fretted)) return std::nullopt;
            auto voicing = choices.voicingFor(*repository, fretted, chord, authored);
            if (!voicing) return std::nullopt;
            return FretSheetDiagram{name, *voicing, repository->stringCount(fretted), capo};
        }
        case InstrumentMode::keyboard: {
            auto quality = ChordQuality::resolveIntervals(chord);
            auto root = ChordTransposer::getPitchClass(chord.root);
            if (!quality || !root) return std::nullopt;
            std::optional<int> bass;
            if (chord.bassNote) bass = ChordTransposer::getPitchClass(*chord.bassNote);
            // A bass equal to the root, as in C/C, adds nothing and is treated as no slash bass.
            if (bass && *bass == *root) bass.reset();
            // Keys and octave count are worked out from the same root, intervals and bass; change
            // the arguments of both together.
            return PianoSheetDiagram{name, PianoVoicing::voicedSemitones(*root, quality->intervals, bass),
                                     PianoVoicing::octavesFor(*root, quality->intervals, bass), bass};
        }
    }
    // Reached by an instrument value that has no case above.
    return std::nullopt;
}

}  // namespace bramet
