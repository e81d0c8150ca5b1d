#include "features/setlists/domain/setlist_colors.hpp"

#include <array>

namespace bramet {

namespace {

// Shades 100, 200, 700 and 900 of the palette's twelve swatches (red, pink,
// purple, deep purple, indigo, blue, cyan, teal, green, lime, amber, orange).
struct Swatch {
    std::uint32_t s100, s200, s700, s900;
};
constexpr std::array<Swatch, 12> kSwatches{{
    {0xFFCDD2, 0xEF9A9A, 0xD32F2F, 0xB71C1C},
    {0xF8BBD0, 0xF48FB1, 0xC2185B, 0x880E4F},
    {0xE1BEE7, 0xCE93D8, 0x7B1FA2, 0x4A148C},
    {0xD1C4E9, 0xB39DDB, 0x512DA8, 0x311B92},
    {0xC5CAE9, 0x9FA8DA, 0x303F9F, 0x1A237E},
    {0xBBDEFB, 0x90CAF9, 0x1976D2, 0x0D47A1},
    {0xB2EBF2, 0x80DEEA, 0x0097A7, 0x006064},
    {0xB2DFDB, 0x80CBC4, 0x00796B, 0x004D40},
    {0xC8E6C9, 0xA5D6A7, 0x388E3C, 0x1B5E20},
    {0xF0F4C3, 0xE6EE9C, 0xAFB42B, 0x827717},
    {0xFFECB3, 0xFFE082, 0xFFA000, 0xFF6F00},
    {0xFFE0B2, 0xFFCC80, 0xF57C00, 0xE65100},
}};

}  // namespace

int setlistPaletteIndex(std::string_view text) {
    // FNV-1a over the UTF-8 bytes: stable across runs and builds.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return static_cast<int>(hash % 12u);
}

SetlistColors setlistColors(std::string_view text, bool dark) {
    const Swatch& swatch = kSwatches[static_cast<std::size_t>(setlistPaletteIndex(text))];
    const std::uint32_t background = (dark ? swatch.s900 : swatch.s100) | (220u << 24);
    const std::uint32_t frame = (dark ? swatch.s200 : swatch.s700) | 0xFF000000u;
    return {background, frame};
}

}  // namespace bramet
