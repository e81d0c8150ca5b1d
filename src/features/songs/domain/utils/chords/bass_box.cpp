/*
 * Places a chord's tones on the neck as semitone offsets from the note to play. BassBox::of picks
 * that note's string and fret, which fix a window of frets, then folds the chord's intervals into
 * sorted offsets and finds a string for each one inside the window. Labels count from the chord's
 * root instead, so a slash bass changes positions but not interval names.
 */
#include "features/songs/domain/utils/chords/bass_box.hpp"

#include <algorithm>
#include <array>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "core/utils/record_ops.hpp"
#include "features/songs/domain/utils/chords/chord_quality.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/chords/chord_notation_system.hpp"

namespace bramet {

namespace {

// Open strings of a four-string bass in standard tuning, as MIDI pitches.
constexpr std::array<int, 4> kOpenPitches = {28, 33, 38, 43};  // E1 A1 D2 G2
// Equals the five semitones between neighbouring strings, so the strings' windows join without gap
// or overlap: a smaller value would lose tones, a larger one would give some tones two places.
constexpr int kWindowFrets = 5;
constexpr int kNutBoxLastFret = 5;

constexpr std::array<std::string_view, 12> kIntervalNames = {"R",  "b9", "9",  "b3", "3", "4",
                                                             "b5", "5",  "#5", "6",  "b7", "7"};

// Case-sensitive prefix test on the trimmed name: "DOm" passes, "Dm" does not.
bool isLatinName(std::string_view shownName) {
    static const text::Regex kLatinRoot("^(DO|RE|MI|FA|SOL|LA|SI)");
    return kLatinRoot.test(std::string_view(text::trim(shownName)));
}

}  // namespace

std::size_t BassBoxNote::hash() const { return HashBuilder().add(string).add(fret).add(label).add(isBassNote).value(); }

std::string BassBoxNote::toString() const {
    return RecordText("BassBoxNote")
        .field("string", string)
        .field("fret", fret)
        .field("label", label)
        .field("isBassNote", isBassNote)
        .str();
}

std::size_t BassBox::hash() const { return HashBuilder().add(notes).add(startFret).value(); }

std::string BassBox::toString() const { return RecordText("BassBox").field("notes", notes).field("startFret", startFret).str(); }

std::optional<BassBox> BassBox::of(const MusicalChord& chord, std::string_view shownName, bool rootOnly) {
    const auto quality = ChordQuality::resolveIntervals(chord);
    const auto root = ChordTransposer::getPitchClass(chord.root);
    if (!quality || !root) return std::nullopt;

    const std::string& bassText = chord.bassNote ? *chord.bassNote : chord.root;
    const int bass = ChordTransposer::getPitchClass(bassText).value_or(*root);

    // The note to play sits on the E string up to fret 5, else on the A string
    // (frets 1 to 6), so the box stays in the first position.
    int startString = 0;
    // Pitch classes count from C = 0, so E is 4 and A is 9. For C, 0 - 4 wraps to 8, past fret 5,
    // and the A string gives 0 - 9, which wraps to 3.
    int bassFret = pitchClassMod(bass - 4);
    if (bassFret > kNutBoxLastFret) {
        startString = 1;
        bassFret = pitchClassMod(bass - 9);
    }
    const int windowStart = bassFret == 0 ? 0 : bassFret - 1;
    const int windowEnd = windowStart + kWindowFrets - 1;

    // Offset 0 is the note to play, kept even when a slash bass is not among the chord's
    // intervals.
    std::vector<int> tones{0};
    if (!rootOnly) {
        // With C over E, the root becomes 0 + 0 - 4, wrapped to 8 semitones above the bass.
        for (int interval : quality->intervals) tones.push_back(pitchClassMod(*root + interval - bass));
        tones.push_back(12);
        std::sort(tones.begin(), tones.end());
        // unique drops only adjacent duplicates, so the sort must come first; it also puts the
        // notes in rising pitch.
        tones.erase(std::unique(tones.begin(), tones.end()), tones.end());
    }

    std::string bassName = bassText;
    if (isLatinName(shownName)) {
        const bool flat = bassText.size() > 1 && bassText[1] == 'b';
        const auto& names = flat ? ChordTransposer::getFlatNotes(ChordNotation::latin)
                                 : ChordTransposer::getSharpNotes(ChordNotation::latin);
        bassName = std::string(names[static_cast<std::size_t>(bass)]);
    }

    const int bassPitch = kOpenPitches[static_cast<std::size_t>(startString)] + bassFret;
    BassBox box;
    int highestFret = 0;
    for (int tone : tones) {
        const int pitch = bassPitch + tone;
        for (std::size_t s = static_cast<std::size_t>(startString); s < kOpenPitches.size(); ++s) {
            const int fret = pitch - kOpenPitches[s];
            if (fret < windowStart || fret > windowEnd) continue;
            // Only offset 0 counts as the bass; its octave, 12, gets an interval label, "3" for C
            // over E.
            const bool isBass = tone == 0;
            box.notes.push_back(BassBoxNote{
                .string = static_cast<int>(s),
                .fret = fret,
                .label = isBass ? bassName : std::string(kIntervalNames[static_cast<std::size_t>(pitchClassMod(bass + tone - *root))]),
                .isBassNote = isBass,
            });
            highestFret = std::max(highestFret, fret);
            break;
        }
    }
    // A C chord reaching fret 5 still starts at the nut, though its window begins at fret 2.
    box.startFret = highestFret > kNutBoxLastFret ? windowStart : 0;
    return box;
}

}  // namespace bramet
