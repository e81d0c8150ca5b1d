/*
 * Turns two lists of twelve packed RGB numbers into the light and dark palettes. Values are stored
 * by position, and a colour is later read by its role's number, so reordering the roles means
 * reordering both lists.
 */
#include "features/scores/presentation/viewer/paint/sheet_palette.hpp"

namespace bramet {

namespace {

// 0x415F91 splits into 65, 95 and 145, each divided by 255, about 0.25, 0.37 and 0.57; alpha is
// fully opaque.
Rgba hex(unsigned v) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, 1.0};
}

SheetPalette make(std::array<unsigned, 12> values) {
    SheetPalette p;
    for (std::size_t i = 0; i < values.size(); ++i) p.colors[i] = hex(values[i]);
    return p;
}

}  // namespace

// Order of ColorRole: primary, primaryContainer, onPrimaryContainer, tertiary,
// tertiaryContainer, onTertiaryContainer, surface, surfaceContainerHighest,
// onSurface, onSurfaceVariant, outline, outlineVariant.
SheetPalette SheetPalette::light() {
    return make({0x415F91, 0xD6E3FF, 0x284777, 0x705575, 0xFAD8FD, 0x573E5C, 0xF9F9FF, 0xE2E2E9, 0x191C20,
                 0x44474E, 0x74777F, 0xC4C6D0});
}

SheetPalette SheetPalette::dark() {
    return make({0xAAC7FF, 0x284777, 0xD6E3FF, 0xDDBCE0, 0x573E5C, 0xFAD8FD, 0x111318, 0x33353A, 0xE2E2E9,
                 0xC4C6D0, 0x8E9099, 0x44474E});
}

}  // namespace bramet
