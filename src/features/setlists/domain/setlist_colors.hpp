#pragma once

// The pair of colours every setlist screen derives from a setlist's name
// (or the title shown for it), so one setlist looks the same everywhere.
// Pure; any thread.

#include <cstdint>
#include <string_view>

namespace bramet {

// 0xAARRGGBB.
struct SetlistColors {
    std::uint32_t background;
    std::uint32_t frame;
    bool operator==(const SetlistColors&) const = default;
};

// A stable hash of the text (the same in every run), modulo 12.
int setlistPaletteIndex(std::string_view text);
SetlistColors setlistColors(std::string_view text, bool dark);

}  // namespace bramet
