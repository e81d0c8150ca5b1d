#pragma once

// A chord symbol split into its parts, as read by ChordParser. Immutable
// value; an absent part is none, never an empty text.

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/utils/given.hpp"
#include "core/domain/score_enums.hpp"

namespace bramet {

// Per field: not given keeps the old value; given as none clears it.
struct MusicalChordChanges {
    Given<std::string> root;
    Given<std::optional<std::string>> variation;
    Given<std::optional<std::string>> extension;
    Given<std::optional<std::string>> alterations;
    Given<std::optional<std::string>> bassNote;
};

struct MusicalChord {
    std::string root;                        // letter root with accidental, or a no-chord mark
    std::optional<std::string> variation = std::nullopt;    // m, min, dim, sus4, add9, ...
    std::optional<std::string> extension = std::nullopt;    // 7, maj7, 6/9, 7sus4, (add9), ...
    std::optional<std::string> alterations = std::nullopt;  // b5, #9, (b9), alt, ...
    std::optional<std::string> bassNote = std::nullopt;

    bool operator==(const MusicalChord&) const = default;

    // The chord symbol: root, variation, extension, alterations, "/" bass.
    std::string toString() const;
    // The symbol named in a notation (numerals give letter names here).
    std::string toDisplayString(ChordNotation notation, PreferredAccidentals accidentals) const;

    MusicalChord copyWith(const MusicalChordChanges& changes) const;

    std::size_t hash() const;
    nlohmann::json toMap() const;
    // Throws nlohmann::json::exception when "root" is missing or not a text.
    static MusicalChord fromMap(const nlohmann::json& map);
};

inline std::ostream& operator<<(std::ostream& os, const MusicalChord& chord) {
    return os << chord.toString();
}

}  // namespace bramet

template <>
struct std::hash<bramet::MusicalChord> {
    std::size_t operator()(const bramet::MusicalChord& chord) const noexcept { return chord.hash(); }
};
