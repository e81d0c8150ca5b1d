/*
 * Builds the light and dark palettes and resolves inks to colours. make() converts the scheme
 * values and lets fillSwatches() add the twelve key and tag swatches; of() then chooses between
 * scheme colour, swatch and fixed piano colour.
 */
#include "features/viewer/presentation/paint/sheet_palette.hpp"

#include "core/theme/app_colors.hpp"

namespace bramet {

namespace {

Rgba hex(unsigned v) {
    // Splits 0xRRGGBB into fractions of 255, opaque: 0x415F91 gives 65, 95 and 145, or about 0.25,
    // 0.37 and 0.57.
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, 1.0};
}

SheetPalette make(std::array<unsigned, kSchemeRoleCount> values, Brightness brightness) {
    SheetPalette p;
    // The position in the list is the role's index. A list that is too short still compiles and
    // leaves the last roles black.
    for (std::size_t i = 0; i < values.size(); ++i) p.colors[i] = hex(values[i]);
    fillSwatches(p, brightness, false);
    return p;
}

}  // namespace

void fillSwatches(SheetPalette& palette, Brightness brightness, bool ink) {
    for (int i = 0; i < 12; ++i) {
        auto key = AppColors::getPaletteColors(i, brightness, ink, TagColorStyle::highContrast);
        auto tag = AppColors::getPaletteColors(i, brightness, ink, TagColorStyle::pastel);
        auto u = static_cast<std::size_t>(i);
        // The mask drops the bits above the 24 colour bits, which hex() does not use. Scheme
        // colours and families stay untouched.
        palette.keyFills[u] = hex(key.first & 0xFFFFFF);
        palette.keyTexts[u] = hex(key.second & 0xFFFFFF);
        palette.tagFills[u] = hex(tag.first & 0xFFFFFF);
        palette.tagTexts[u] = hex(tag.second & 0xFFFFFF);
    }
}

const Rgba& SheetPalette::of(const Ink& ink) const {
    // Wraps any index into 0 to 11, negative ones too: 14 becomes 2 and -1 becomes 11.
    auto swatch = static_cast<std::size_t>(((ink.swatch % 12) + 12) % 12);
    switch (ink.role) {
        case ColorRole::keyFill: return keyFills[swatch];
        case ColorRole::keyText: return keyTexts[swatch];
        case ColorRole::tagFill: return tagFills[swatch];
        case ColorRole::tagText: return tagTexts[swatch];
        case ColorRole::pianoWhiteKey: {
            // Static because a reference is returned; piano keys look the same in both
            // brightnesses.
            static const Rgba ivory{0.98, 0.98, 0.96, 1};
            return ivory;
        }
        case ColorRole::pianoBlackKey: {
            static const Rgba black{0.1, 0.1, 0.12, 1};
            return black;
        }
        default: return (*this)[ink.role];
    }
}

// Order of ColorRole: primary, primaryContainer, onPrimaryContainer, tertiary,
// tertiaryContainer, onTertiaryContainer, surface, surfaceContainerHighest,
// onSurface, onSurfaceVariant, outline, outlineVariant, secondaryContainer,
// onSecondaryContainer, surfaceContainerHigh.
SheetPalette SheetPalette::light() {
    return make({0x415F91, 0xD6E3FF, 0x284777, 0x705575, 0xFAD8FD, 0x573E5C, 0xF9F9FF, 0xE2E2E9, 0x191C20,
                 0x44474E, 0x74777F, 0xC4C6D0, 0xDAE2F9, 0x3E4759, 0xE7E8EE},
                Brightness::light);
}

SheetPalette SheetPalette::dark() {
    // Each container and its text colour swap places against light(): primaryContainer is 0x284777
    // here and 0xD6E3FF there.
    return make({0xAAC7FF, 0x284777, 0xD6E3FF, 0xDDBCE0, 0x573E5C, 0xFAD8FD, 0x111318, 0x33353A, 0xE2E2E9,
                 0xC4C6D0, 0x8E9099, 0x44474E, 0x3E4759, 0xDAE2F9, 0x282A2F},
                Brightness::dark);
}

}  // namespace bramet
