/*
 * Fills one ordered list through a shared step that skips chords already listed. As the first
 * occurrence wins, the order of the sources also decides the emphasis: a chord found in both the
 * song and its key stays strong.
 */
#include "features/editor/domain/chord_palette_list.hpp"

#include <string>
#include <unordered_set>

#include "features/songs/domain/utils/chords/chord_utils.hpp"

namespace bramet {

std::vector<PaletteChord> paletteChords(std::string_view songText, std::string_view musicalKey,
                                        const std::optional<MusicalChord>& chordUnderCursor,
                                        PaletteChordsShown shown) {
    std::vector<PaletteChord> out;
    std::unordered_set<std::string> seen;
    const auto add = [&](const MusicalChord& chord, ChordEmphasis emphasis) {
        if (seen.insert(chord.toString()).second) out.push_back({chord, emphasis});
    };
    if (chordUnderCursor && shown == PaletteChordsShown::variantsFirst) {
        const auto variants = ChordUtils::getChordExtensions(*chordUnderCursor);
        // The first variant gets the strong emphasis, the rest medium.
        for (std::size_t i = 0; i < variants.size(); ++i) {
            add(variants[i], i == 0 ? ChordEmphasis::strong : ChordEmphasis::medium);
        }
        return out;
    }
    for (const auto& chord : ChordUtils::extractChordsFromText(songText)) add(chord, ChordEmphasis::strong);
    const auto diatonic = ChordUtils::getDiatonicChords(musicalKey);
    for (const auto& chord : diatonic) add(chord, ChordEmphasis::medium);
    // Depends on the key alone, so the natural chords also follow the song's chords when the key
    // yields nothing.
    if (diatonic.empty()) {
        for (const char* root : {"C", "D", "E", "F", "G", "A", "B"}) add(MusicalChord{root}, ChordEmphasis::plain);
    }
    return out;
}

}  // namespace bramet
