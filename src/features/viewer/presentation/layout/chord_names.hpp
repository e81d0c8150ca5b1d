#pragma once

// The shown name of a chord under the viewer settings (moved, spelled and
// named, or read as a scale degree), remembered across lines and layouts.
// Main thread only.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "features/viewer/presentation/providers/viewer_settings.hpp"

namespace bramet {

class ChordNameCache {
public:
    static constexpr std::size_t limit = 4000;

    std::string displayName(std::string_view chord, const ViewerSettings& settings);
    std::size_t size() const { return _names.size(); }

private:
    struct Key {
        std::string chord;
        int transpose = 0;
        PreferredAccidentals accidentals{};
        ChordNotation notation{};
        std::optional<std::string> degreeKey;
        NashvilleMinor minor{};
        std::optional<ChordNotation> degrees;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    std::unordered_map<Key, std::string, KeyHash> _names;
};

}  // namespace bramet
