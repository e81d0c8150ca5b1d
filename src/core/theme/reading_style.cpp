/*
 * Derives the sheet's bar, label and logo colours from a colour scheme or a seed, and mixes two
 * styles or accents during a theme blend. The ink flag picks between two sets of colours, and
 * nothing here keeps state, so equal inputs give equal results.
 */
#include "core/theme/reading_style.hpp"

#include <cmath>

#include "core/theme/app_theme.hpp"
#include "core/theme/color/hct.hpp"

namespace bramet {

using color::Argb;
using color::ColorRole;

namespace {

constexpr double kInkOutline = 1.5;

}  // namespace

const ReadingStyle& ReadingStyle::of(const ThemeData& theme) { return theme.readingStyle; }

Argb ReadingStyle::chorusBarColor(const color::ColorScheme& scheme) const {
    return ink ? scheme[ColorRole::onSurface] : scheme[ColorRole::tertiary];
}

LabelDecoration ReadingStyle::label(const color::ColorScheme& scheme, Argb background, Argb foreground, double radius,
                                    std::optional<LabelBorder> border) const {
    // Ink labels ignore background, foreground and border: one role colours both outline and text,
    // and only the radius stays the caller's.
    if (ink) {
        const Argb onSurface = scheme[ColorRole::onSurface];
        return {std::nullopt, onSurface, kInkOutline, radius, onSurface};
    }
    LabelDecoration decoration{background, std::nullopt, 0, radius, foreground};
    if (border) {
        decoration.borderColor = border->color;
        decoration.borderWidth = border->width;
    }
    return decoration;
}

ReadingStyle ReadingStyle::lerp(const ReadingStyle& a, const ReadingStyle& b, double t) {
    // Widths 4 and 8 at t = 0.25 give 5 with a's flag; at t = 0.5 they give 6 with b's.
    return {t < 0.5 ? a.ink : b.ink, a.chorusBarWidth + (b.chorusBarWidth - a.chorusBarWidth) * t};
}

LogoColors LogoColors::fromSeed(Argb seed) {
    if (seed == kBrametSeed) return {kLogoBlue};
    const color::Hct blue = color::Hct::fromArgb(kLogoBlue);
    const color::Hct seedHct = color::Hct::fromArgb(seed);
    return {color::Hct::from(seedHct.hue(), blue.chroma(), blue.tone()).toArgb() | 0xFF000000u};
}

LogoColors LogoColors::lerp(const LogoColors& a, const LogoColors& b, double t) {
    return {color::lerpArgb(a.accent, b.accent, t)};
}

}  // namespace bramet
