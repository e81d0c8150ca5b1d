/*
 * Spells a chord for the sheet: the title as text, the notes by adding intervals to the root's
 * pitch class and looking up their names, with a slash bass put in front.
 */
#include "features/viewer/presentation/chords/chord_sheet_names.hpp"

#include <algorithm>

#include "features/songs/domain/utils/chords/chord_quality.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {

std::string chordSheetTitle(const std::string& shown, ChordNotation notation) {
    if (notation != ChordNotation::german) return shown;
    // Moving by 0 keeps the chord and only respells it.
    return ChordTransposer::transposeChord(shown, 0, ChordNotation::german);
}

std::optional<int> chordBassPitchClass(const MusicalChord& chord) {
    if (!chord.bassNote) return std::nullopt;
    auto bass = ChordTransposer::getPitchClass(*chord.bassNote);
    // C/C gives no bass. An unreadable root never equals a known bass, so the bass is still
    // returned.
    if (!bass || bass == ChordTransposer::getPitchClass(chord.root)) return std::nullopt;
    return bass;
}

std::optional<std::vector<std::string>> chordNoteNames(const MusicalChord& chord, ChordNotation notation) {
    auto quality = ChordQuality::resolveIntervals(chord);
    auto root = ChordTransposer::getPitchClass(chord.root);
    if (!quality || !root) return std::nullopt;
    const auto& names = ChordTransposer::getSharpNotes(notation);
    // Wraps into 0 to 11, negatives too: 9 + 4 = 13 gives 1, and -1 gives 11.
    auto nameOf = [&](int pitchClass) { return std::string(names[static_cast<std::size_t>(((pitchClass % 12) + 12) % 12)]); };
    std::vector<std::string> out;
    auto bass = chordBassPitchClass(chord);
    if (bass) out.push_back(nameOf(*bass));
    for (int interval : quality->intervals) {
        auto name = nameOf(*root + interval);
        if (bass && name == out.front()) continue;
        out.push_back(std::move(name));
    }
    return out;
}

}  // namespace bramet
