#pragma once

// All tones of one hue and chroma. Tones are solved on demand and kept, so a
// palette is cheap to ask twice; not shared across threads while in use.

#include <map>

#include "core/theme/color/hct.hpp"

namespace bramet::color {

class TonalPalette {
public:
    TonalPalette(double hue, double chroma) : _hue(hue), _chroma(chroma) {}
    static TonalPalette fromArgb(Argb argb) {
        const Hct hct = Hct::fromArgb(argb);
        return {hct.hue(), hct.chroma()};
    }

    double hue() const { return _hue; }
    double chroma() const { return _chroma; }

    // Tone 0 (black) .. 100 (white).
    Argb tone(double tone) const;

private:
    double _hue;
    double _chroma;
    mutable std::map<double, Argb> _cache;
};

}  // namespace bramet::color
