#pragma once

// The note-naming systems in which chords are shown: twelve sharp and twelve
// flat names per system, indexed by pitch class (C = 0). Stored ChordPro text
// always uses the letter system; the others exist for display and editing.

#include <array>
#include <string_view>

#include "core/domain/score_enums.hpp"

namespace bramet {

struct ChordNotationSystem {
    ChordNotation notation;
    std::array<std::string_view, 12> sharpNotes;
    std::array<std::string_view, 12> flatNotes;

    bool operator==(const ChordNotationSystem&) const = default;

    static const ChordNotationSystem angloSaxon;
    static const ChordNotationSystem latin;
    static const ChordNotationSystem german;

    // The system of a notation; the numeral notations are made from letter
    // names, so they get the letter system here.
    static const ChordNotationSystem& of(ChordNotation notation);
};

// A pitch class 0 to 11 for any integer, also for negative shifts, where
// C++'s `%` would give a negative remainder. Never overflows.
constexpr int pitchClassMod(long long value) {
    const long long r = value % 12;
    return static_cast<int>(r < 0 ? r + 12 : r);
}

}  // namespace bramet
