#pragma once

// Chords as scale degrees of the song's key: Nashville numbers (5, ♭7, 6m)
// and Roman numerals (V, ♭VII, vi). Chords are passed as written with the
// key as written; nothing is transposed. None means "no usable key": callers
// then show letter names. Static and pure; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "core/domain/score_enums.hpp"

namespace bramet {

struct KeyReading {
    bool minor = false;
    int pitchClass = 0;

    bool operator==(const KeyReading&) const = default;
};

class NashvilleNumbers {
public:
    // The degree text of a chord token; the token unchanged when it has no
    // root; none when the key gives no tonic.
    static std::optional<std::string> of(std::string_view chord, std::optional<std::string_view> key,
                                         NashvilleMinor mode, bool roman);
    // The pitch class counted as 1: a minor key under `relative` counts from
    // its relative major.
    static std::optional<int> tonic(std::optional<std::string_view> key, NashvilleMinor mode);
    // The letter name of that tonic, with "m" for a minor key counted from
    // its own tonic (for the "1 = G" label).
    static std::optional<std::string> tonicName(std::optional<std::string_view> key, NashvilleMinor mode);

    static std::optional<KeyReading> readKey(std::optional<std::string_view> key);
    // The Roman form of a degree name ("♭7") and the quality as written.
    static std::string roman(std::string_view degree, std::string_view quality);
};

}  // namespace bramet
