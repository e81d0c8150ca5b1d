#pragma once

// The tones of a chord placed on the first frets of a four-string bass in
// standard tuning (E A D G), around the note to play: the chord's slash bass,
// else its root. Static and pure; values are immutable, any thread.

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "features/songs/domain/models/musical_chord.hpp"

namespace bramet {

struct BassBoxNote {
    int string = 0;      // 0 E, 1 A, 2 D, 3 G
    int fret = 0;        // absolute, 0 for the open string
    std::string label;   // the note's name for the note to play, else its interval above the root
    bool isBassNote = false;

    bool operator==(const BassBoxNote&) const = default;
    std::size_t hash() const;
    std::string toString() const;
};

struct BassBox {
    std::vector<BassBoxNote> notes;  // ascending in pitch above the note to play
    int startFret = 0;               // 0 when the box lies at the nut

    bool operator==(const BassBox&) const = default;
    std::size_t hash() const;
    std::string toString() const;

    // None when the chord's quality or root is not recognised. `shownName` is
    // the chord as displayed: a Latin name labels the note to play in Latin.
    static std::optional<BassBox> of(const MusicalChord& chord, std::string_view shownName, bool rootOnly);
};

inline std::ostream& operator<<(std::ostream& out, const BassBoxNote& value) { return out << value.toString(); }
inline std::ostream& operator<<(std::ostream& out, const BassBox& value) { return out << value.toString(); }

}  // namespace bramet

template <>
struct std::hash<bramet::BassBoxNote> {
    std::size_t operator()(const bramet::BassBoxNote& v) const { return v.hash(); }
};
template <>
struct std::hash<bramet::BassBox> {
    std::size_t operator()(const bramet::BassBox& v) const { return v.hash(); }
};
