#pragma once

// A line chosen for display: a document line or a synthesized one (chorus
// label, repeat note, lyric line stripped of chords), with what the viewer,
// printing and the lyrics text need to place it. Immutable value; any thread.

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "features/songs/domain/models/chordpro_document.hpp"

namespace bramet {

struct VisibleScoreLine {
    ChordProLine line;
    // Index in the document's lines; none on a synthesized chorus label. A
    // collapsed run of empty lines carries the index of its first line.
    std::optional<int> sourceIndex;
    bool inChorus = false;
    // The key in effect at the line; none before the first key change.
    std::optional<std::string> key;
    // A {key} line shown as a key change.
    bool isKeyChange = false;

    bool operator==(const VisibleScoreLine&) const = default;
    std::size_t hash() const;
    std::string toString() const;
};

inline std::ostream& operator<<(std::ostream& out, const VisibleScoreLine& value) {
    return out << value.toString();
}

}  // namespace bramet

template <>
struct std::hash<bramet::VisibleScoreLine> {
    std::size_t operator()(const bramet::VisibleScoreLine& v) const { return v.hash(); }
};
