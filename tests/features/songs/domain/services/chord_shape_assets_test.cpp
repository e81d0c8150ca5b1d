// Checks the shipped chord shape assets by music theory: every shape sounds only
// notes of its chord, from the standard tuning.

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/utils/asset_bundle.hpp"
#include "features/songs/domain/services/chord_diagram_repository.hpp"
#include "features/songs/domain/utils/chords/chord_parser.hpp"
#include "features/songs/domain/utils/chords/chord_quality.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {
namespace {

using nlohmann::json;

// Doubles as the list of JSON keys. The size check and the lookup of each name together allow
// exactly these twelve sharp names in an asset.
const std::vector<std::string> kRoots{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Index s in openPitches is the same string as index s in the frets and fingers of a voicing, so
// the order here must follow the asset.
struct Instrument {
    FrettedInstrument id;
    std::vector<int> openPitches;  // MIDI numbers, lowest-pitched string first
};

// Standard tuning: guitar E A D G B E, ukulele G C E A (re-entrant, high G).
const Instrument kGuitar{FrettedInstrument::guitar, {40, 45, 50, 55, 59, 64}};
// The first string (67) sounds above the second (60), so the first string played is not the bass.
// That is why the bass check below takes the minimum pitch.
const Instrument kUkuleleTuning{FrettedInstrument::ukulele, {67, 60, 64, 69}};

// Reads the raw JSON, not the repository, which keeps only the first entry of a suffix and would
// hide duplicates from the test.
json assetOf(const Instrument& instrument) {
    return json::parse(FileAssetBundle().loadString(assetPath(instrument.id)));
}

// The canonical suffixes every root must have, as lookups ask for them.
const std::vector<std::string> kRequiredSuffixes{
    "major", "minor", "5",    "6",     "m6",    "69",   "m69",    "7",     "m7",   "maj7", "mmaj7", "9",
    "m9",    "maj9",  "mmaj9", "11",   "m11",   "maj11", "13",    "m13",   "maj13", "add9", "madd9", "sus2",
    "sus4",  "7sus4", "m7sus4", "9sus4", "aug",  "aug7", "aug9",   "dim",   "dim7", "m7b5", "7b5",  "7b9",
    "7#9",   "7#11",  "7alt",
};

// Turns each shape into sounding pitches, reduces them to pitch classes and compares these with
// the notes the suffix allows. Fingering and reach are checked in the same pass.
TEST(ChordShapeAssetsTest, EveryShapeSoundsOnlyNotesOfItsChord) {
    for (const auto& instrument : {kGuitar, kUkuleleTuning}) {
        const auto asset = assetOf(instrument);
        const auto strings = instrument.openPitches.size();
        ASSERT_EQ(asset.at("strings").get<std::size_t>(), strings);
        ASSERT_EQ(asset.at("chords").size(), kRoots.size());
        for (const auto& root : kRoots) {
            const auto rootPitch = *ChordTransposer::getPitchClass(root);
            // Collects the suffixes of one root, first to catch duplicates and then to find
            // required ones that are absent.
            std::set<std::string> suffixes;
            for (const auto& entry : asset.at("chords").at(root)) {
                const auto suffix = entry.at("suffix").get<std::string>();
                const std::string where = std::string(enumName(instrument.id)) + " " + root + " " + suffix;
                EXPECT_TRUE(suffixes.insert(suffix).second) << "twice: " << where;
                const auto slash = suffix.find('/');
                std::string quality = suffix.substr(0, slash);
                // A bare slash suffix means major: "/E" leaves an empty quality, while "minor/E"
                // leaves "minor".
                if (quality.empty()) quality = "major";
                const auto intervals = ChordQuality::intervalsOf(quality);
                ASSERT_TRUE(intervals) << "no intervals: " << where;
                std::set<int> allowed;
                // Modulo 12 drops the octave. For G (pitch class 7) with intervals 0, 4 and 7 this
                // allows 7, 11 and 2, the notes G, B and D.
                for (int interval : *intervals) allowed.insert((rootPitch + interval) % 12);
                std::optional<int> bass;
                if (slash != std::string::npos) {
                    // A name that canonicalRoot leaves unchanged is already a sharp name. The
                    // reader would also accept a flat bass such as "minor/Eb", but the shipped
                    // assets are held to one spelling.
                    ASSERT_EQ(ChordDiagramRepository::canonicalRoot(suffix.substr(slash + 1)), suffix.substr(slash + 1))
                        << "bass not a sharp name: " << where;
                    bass = ChordTransposer::getPitchClass(suffix.substr(slash + 1));
                    // The bass need not be a chord note, so it is allowed in addition to the
                    // intervals.
                    allowed.insert(*bass);
                }
                const auto& positions = entry.at("positions");
                EXPECT_GE(positions.size(), 1u) << where;
                for (const auto& position : positions) {
                    const auto voicing = ChordVoicing::fromJson(position);
                    const std::string shape = where + " " + voicing.compactForm();
                    // Both lengths are asserted, not just expected, because the loop below indexes
                    // the two arrays by string.
                    ASSERT_EQ(voicing.frets.size(), strings) << shape;
                    ASSERT_EQ(voicing.fingers.size(), strings) << shape;
                    std::vector<int> pitches;
                    std::vector<int> fretted;
                    std::set<int> fingersUsed;
                    for (std::size_t s = 0; s < strings; ++s) {
                        const int relative = voicing.frets[s];
                        if (relative < 0) {
                            EXPECT_EQ(voicing.fingers[s], 0) << "finger on a muted string: " << shape;
                            // A muted string adds no pitch, so it counts neither towards the three
                            // sounding strings nor as the lowest note.
                            continue;
                        }
                        // Stored frets count from baseFret: 3 with a base of 3 is fret 3 + 3 - 1 =
                        // 5. Zero is an open string whatever the base is, so it must skip the
                        // formula.
                        const int absolute = relative == 0 ? 0 : relative + voicing.baseFret - 1;
                        pitches.push_back(instrument.openPitches[s] + absolute);
                        if (absolute == 0) {
                            EXPECT_EQ(voicing.fingers[s], 0) << "finger on an open string: " << shape;
                        } else {
                            fretted.push_back(absolute);
                            EXPECT_GE(voicing.fingers[s], 1) << "fretted string without finger: " << shape;
                            EXPECT_LE(voicing.fingers[s], 4) << shape;
                            // A set, because one finger laid across several strings is still one
                            // finger.
                            fingersUsed.insert(voicing.fingers[s]);
                        }
                    }
                    // Counts strings, not different notes, so a power chord with a doubled root
                    // passes. The assert also keeps min_element below from running on an empty
                    // list.
                    ASSERT_GE(pitches.size(), 3u) << shape;
                    std::set<int> sounded;
                    for (int pitch : pitches) sounded.insert(pitch % 12);
                    // Works in one direction only: a foreign note fails, but a shape may leave
                    // chord notes out. The root alone is required, by the check after this loop.
                    for (int pitchClass : sounded) {
                        EXPECT_TRUE(allowed.contains(pitchClass)) << "note outside the chord: " << shape;
                    }
                    EXPECT_TRUE(sounded.contains(rootPitch)) << "no root: " << shape;
                    if (bass) {
                        EXPECT_EQ(*std::min_element(pitches.begin(), pitches.end()) % 12, *bass)
                            << "bass not lowest: " << shape;
                    }
                    // Playable by one hand: four frets at most, four fingers at most.
                    if (!fretted.empty()) {
                        // Open strings are not in this list, so they do not widen the stretch. For
                        // x32010 the fretted notes are 3, 2 and 1, a spread of 2.
                        const auto [low, high] = std::minmax_element(fretted.begin(), fretted.end());
                        EXPECT_LE(*high - *low, 3) << "stretch: " << shape;
                        EXPECT_LE(*high, 18) << shape;
                    }
                    EXPECT_LE(fingersUsed.size(), 4u) << shape;
                    EXPECT_GE(voicing.baseFret, 1) << shape;
                }
            }
            // Suffixes beyond the required list are fine; only a missing one fails.
            for (const auto& suffix : kRequiredSuffixes) {
                EXPECT_TRUE(suffixes.contains(suffix)) << enumName(instrument.id) << " " << root << " lacks " << suffix;
            }
        }
    }
}

// Goes through the real parser and repository, so it covers the order of the shapes as a caller
// receives them. The first voicing matters because it is the one indexFor picks when nothing is
// saved.
TEST(ChordShapeAssetsTest, StandardOpenShapesComeFirst) {
    auto repository = ChordDiagramRepository(std::make_shared<FileAssetBundle>());
    repository.load(FrettedInstrument::guitar);
    repository.load(FrettedInstrument::ukulele);
    struct Case {
        FrettedInstrument instrument;
        const char* chord;
        const char* shape;
    };
    const Case cases[] = {
        {FrettedInstrument::guitar, "C", "x32010"},  {FrettedInstrument::guitar, "A", "x02220"},
        {FrettedInstrument::guitar, "G", "320003"},  {FrettedInstrument::guitar, "E", "022100"},
        {FrettedInstrument::guitar, "D", "xx0232"},  {FrettedInstrument::guitar, "Am", "x02210"},
        {FrettedInstrument::guitar, "Em", "022000"}, {FrettedInstrument::guitar, "Dm", "xx0231"},
        {FrettedInstrument::ukulele, "C", "0003"},   {FrettedInstrument::ukulele, "G", "0232"},
        {FrettedInstrument::ukulele, "F", "2010"},   {FrettedInstrument::ukulele, "Am", "2000"},
    };
    for (const auto& c : cases) {
        const auto match = repository.lookup(c.instrument, ChordParser::parse(c.chord));
        ASSERT_TRUE(match) << c.chord;
        EXPECT_GE(match->voicings.size(), 3u) << c.chord;
        EXPECT_EQ(match->voicings.front().compactForm(), c.shape) << enumName(c.instrument) << " " << c.chord;
        // Without this check a shape borrowed from a simpler chord could pass as the chord's own.
        EXPECT_EQ(match->fallback(), ChordDiagramFallback::none) << c.chord;
    }
}

// Mixes flats, sharps, alternative spellings and slash chords to show that what the parser
// produces meets a suffix present in the assets, without simplification.
TEST(ChordShapeAssetsTest, CommonChordSymbolsFindTheirOwnShapes) {
    auto repository = ChordDiagramRepository(std::make_shared<FileAssetBundle>());
    repository.load(FrettedInstrument::guitar);
    repository.load(FrettedInstrument::ukulele);
    const char* symbols[] = {"Bbm7", "F#7", "Ebmaj7", "C#m7b5", "Abdim7", "G7sus4", "Dsus2", "Csus", "E7#9",
                             "A7b9", "Bb6/9", "Fm6", "Gadd9", "Cmadd9", "D9", "Em9", "Fmaj9", "A13", "Cm11",
                             "G+", "C7#5", "Db7alt", "B5", "Eb°7", "Aø", "C/E", "D/F#", "G/B", "Am/G", "Em/D"};
    for (const auto instrument : {FrettedInstrument::guitar, FrettedInstrument::ukulele}) {
        for (const char* symbol : symbols) {
            // Declared outside the try block because the lookup after it needs the parsed chord.
            MusicalChord chord;
            try {
                chord = ChordParser::parse(symbol);
            } catch (const InvalidChordSymbolError&) {
                continue;  // a spelling the parser does not read needs no shape
            }
            const auto match = repository.lookup(instrument, chord);
            ASSERT_TRUE(match) << symbol;
            // Taken from the parsed chord, not from the text: Bb6/9 contains a slash that belongs
            // to its quality, not to a bass note.
            const bool slash = chord.bassNote.has_value();
            // The ukulele has no slash shapes: it keeps the chord and drops the bass.
            const auto expected = slash && instrument == FrettedInstrument::ukulele
                                      ? ChordDiagramFallback::droppedBassNote
                                      : ChordDiagramFallback::none;
            EXPECT_EQ(match->fallback(), expected) << enumName(instrument) << " " << symbol << " used "
                                                   << match->usedSuffix;
        }
    }
}

}  // namespace
}  // namespace bramet
