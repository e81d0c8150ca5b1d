#pragma once

// HCT: hue and chroma from CAM16, tone from L*. Setting any of the three
// solves for the nearest sRGB colour (chroma is reduced when the gamut has
// no colour of that chroma at the hue and tone). Pure values; any thread.

#include "core/theme/color/color_utils.hpp"

namespace bramet::color {

// The sRGB colour with the given hue, chroma and tone, or the most chromatic
// one at that hue and tone when the chroma is out of gamut.
Argb solveToArgb(double hueDegrees, double chroma, double lstar);

class Hct {
public:
    static Hct from(double hue, double chroma, double tone) { return Hct(solveToArgb(hue, chroma, tone)); }
    static Hct fromArgb(Argb argb) { return Hct(argb); }

    double hue() const { return _hue; }
    double chroma() const { return _chroma; }
    double tone() const { return _tone; }
    Argb toArgb() const { return _argb; }

    Hct withHue(double hue) const { return from(hue, _chroma, _tone); }
    Hct withChroma(double chroma) const { return from(_hue, chroma, _tone); }
    Hct withTone(double tone) const { return from(_hue, _chroma, tone); }

private:
    explicit Hct(Argb argb);

    double _hue = 0;
    double _chroma = 0;
    double _tone = 0;
    Argb _argb = 0xFF000000;
};

}  // namespace bramet::color
