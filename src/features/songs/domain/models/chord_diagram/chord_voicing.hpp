#pragma once

// One fingering of a fretted chord, and the fretted instruments that have shape
// data. Immutable values, any thread.

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/utils/enum_names.hpp"

namespace bramet {

enum class FrettedInstrument { guitar, ukulele };

template <>
struct EnumNames<FrettedInstrument> {
    static constexpr std::string_view typeName = "FrettedInstrument";
    static constexpr std::array<std::string_view, 2> names{"guitar", "ukulele"};
    // The instrument column of stored shapes defaults to 'guitar'.
    static constexpr FrettedInstrument fallback = FrettedInstrument::guitar;
};

// The key of the instrument's shape data in the app's asset bundle.
std::string_view assetPath(FrettedInstrument instrument);

enum class ChordAssetErrorType { unreadable, invalidJson, invalidFormat };

// A shape asset that cannot be read, is not JSON, or breaks the shape format.
class ChordAssetError : public std::runtime_error {
public:
    ChordAssetError(ChordAssetErrorType type, const std::string& message)
        : std::runtime_error(message), _type(type) {}
    ChordAssetErrorType type() const { return _type; }

private:
    ChordAssetErrorType _type;
};

struct ChordVoicing {
    // Per string, lowest-pitched first, relative to baseFret: -1 muted, 0 open,
    // n >= 1 the absolute fret n + baseFret - 1.
    std::vector<int> frets;
    std::vector<int> fingers;  // 0 for none
    int baseFret = 1;          // absolute fret of the diagram's first row; 1 = at the nut
    std::vector<int> barres;   // relative frets, like `frets`
    bool capo = false;         // carried from the data, read by nobody here

    // One position object of a shape asset; throws ChordAssetError (invalidFormat).
    static ChordVoicing fromJson(const nlohmann::json& position);

    // The largest fret above 0, or 0 when no string is fretted.
    int highestFret() const;
    // One symbol per string: "x" muted, "0" open, else the absolute fret.
    std::vector<std::string> symbols() const;
    // Symbols run together, those of two or more characters in parentheses: x32010.
    std::string compactForm() const;
    // Symbols joined by single spaces: x 3 2 0 1 0.
    std::string spokenForm() const;

    std::string toString() const;
    bool operator==(const ChordVoicing&) const = default;
};

std::size_t hashValue(const ChordVoicing& voicing);

}  // namespace bramet

template <>
struct std::hash<bramet::ChordVoicing> {
    std::size_t operator()(const bramet::ChordVoicing& voicing) const { return bramet::hashValue(voicing); }
};
