#pragma once

// The chord buttons of the editor's palette: the variants of the chord under
// the caret, or the song's chords followed by the chords of its key (the
// natural chords when the key gives none). Pure; any thread.

#include <optional>
#include <string_view>
#include <vector>

#include "features/songs/domain/models/musical_chord.hpp"

namespace bramet {

enum class ChordEmphasis { plain, medium, strong };

struct PaletteChord {
    MusicalChord chord;
    ChordEmphasis emphasis = ChordEmphasis::plain;

    bool operator==(const PaletteChord&) const = default;
};

enum class PaletteChordsShown { variantsFirst, allChords };

// Distinct by the chord's text form, first occurrence kept.
std::vector<PaletteChord> paletteChords(std::string_view songText, std::string_view musicalKey,
                                        const std::optional<MusicalChord>& chordUnderCursor,
                                        PaletteChordsShown shown = PaletteChordsShown::variantsFirst);

}  // namespace bramet
