#pragma once

// CAM16 colour appearance under the default viewing conditions (D65 white,
// L* 50 grey background, average surround): hue, chroma and lightness J of a
// colour as a person sees it. Pure values; any thread.

#include "core/theme/color/color_utils.hpp"

namespace bramet::color {

struct ViewingConditions {
    double n, aw, nbb, ncb, c, nc;
    Vec3 rgbD;
    double fl, fLRoot, z;

    // The conditions of the Material colour system, computed once.
    static const ViewingConditions& standard();
};

struct Cam16 {
    double hue = 0;     // degrees, 0..360
    double chroma = 0;
    double j = 0;       // lightness
    double q = 0, m = 0, s = 0;
    double jstar = 0, astar = 0, bstar = 0;

    static Cam16 fromArgb(Argb argb);
    static Cam16 fromXyz(double x, double y, double z, const ViewingConditions& vc = ViewingConditions::standard());
    static Cam16 fromJch(double j, double chroma, double hue);

    Argb toArgb() const;
    Vec3 toXyz(const ViewingConditions& vc = ViewingConditions::standard()) const;

    // Distance in the CAM16-UCS space.
    double distance(const Cam16& other) const;
};

}  // namespace bramet::color
