#pragma once

// The words at the top of the chord diagram sheet: its title (German names
// in German notation) and the chord's notes, the slash bass first. Pure;
// any thread.

#include <optional>
#include <string>
#include <vector>

#include "features/songs/domain/models/musical_chord.hpp"
#include "core/domain/score_enums.hpp"

namespace bramet {

// The chord name as the sheet titles it.
std::string chordSheetTitle(const std::string& shown, ChordNotation notation);

// The slash bass's pitch class when it is known and differs from the root's.
std::optional<int> chordBassPitchClass(const MusicalChord& chord);

// The notes of the chord in interval order, named in `notation` (sharp
// names); a slash bass comes first and its other occurrences are dropped.
// None when the quality or the root is not known.
std::optional<std::vector<std::string>> chordNoteNames(const MusicalChord& chord, ChordNotation notation);

}  // namespace bramet
