/*
 * Solves the colour of a tone on the first request and keeps it under that exact tone value for
 * later ones.
 */
#include "core/theme/color/tonal_palette.hpp"

namespace bramet::color {

Argb TonalPalette::tone(double tone) const {
    if (auto it = _cache.find(tone); it != _cache.end()) return it->second;
    const Argb argb = solveToArgb(_hue, _chroma, tone);
    _cache.emplace(tone, argb);
    return argb;
}

}  // namespace bramet::color
