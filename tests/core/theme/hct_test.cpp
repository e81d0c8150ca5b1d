/*
 * Checks the colour arithmetic beneath the theme: conversions between ARGB, HCT, CAM16 and Lab,
 * contrast ratios, contrast curves and tonal palettes. Most conversions are tested by going there
 * and back, with a few fixed values to catch an error that both directions share. Where a result
 * is squeezed into 8-bit channels, the tolerances leave room for that rounding.
 */
#include "core/theme/color/hct.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/theme/color/cam16.hpp"
#include "core/theme/color/contrast.hpp"
#include "core/theme/color/tonal_palette.hpp"

namespace bramet::color {
namespace {

// The largest difference in any one channel, leaving alpha out: 0xFF102030 and 0xFF112233 differ
// by 1, 2 and 3, which gives 3.
int channelDistance(Argb a, Argb b) {
    return std::max({std::abs(redFromArgb(a) - redFromArgb(b)), std::abs(greenFromArgb(a) - greenFromArgb(b)),
                     std::abs(blueFromArgb(a) - blueFromArgb(b))});
}

TEST(Hct, KnownColours) {
    struct Case {
        Argb argb;
        double hue, chroma, tone;
    };
    // White keeps a chroma of about 2.9 instead of 0, so code must not take a zero chroma as the
    // sign of a grey.
    const Case cases[] = {
        {0xFFFF0000, 27.408, 113.357, 53.233},
        {0xFF00FF00, 142.139, 108.410, 87.737},
        {0xFF0000FF, 282.788, 87.230, 32.302},
        {0xFFFFFFFF, 209.492, 2.869, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argb);
        const Hct hct = Hct::fromArgb(c.argb);
        EXPECT_NEAR(hct.hue(), c.hue, 0.001);
        EXPECT_NEAR(hct.chroma(), c.chroma, 0.001);
        EXPECT_NEAR(hct.tone(), c.tone, 0.001);
    }
    // Black's hue is left unchecked, as a hue means nothing without light.
    EXPECT_NEAR(Hct::fromArgb(0xFF000000).chroma(), 0.0, 1e-9);
    EXPECT_NEAR(Hct::fromArgb(0xFF000000).tone(), 0.0, 1e-9);
}

TEST(Hct, RoundTripsOverAnSrgbGrid) {
    int worst = 0;
    // 255 is 17 times 15, so the grid includes both ends of each channel: 18 values each, 5832
    // colours in all.
    for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 15) {
            for (int b = 0; b < 256; b += 15) {
                const Argb argb = argbFromRgb(r, g, b);
                const Hct hct = Hct::fromArgb(argb);
                const Argb back = Hct::from(hct.hue(), hct.chroma(), hct.tone()).toArgb();
                worst = std::max(worst, channelDistance(argb, back));
                // Names each colour that misses by more than one step; the check after the loops
                // gives the worst distance.
                if (channelDistance(argb, back) > 1) ADD_FAILURE() << std::hex << argb << " -> " << back;
            }
        }
    }
    EXPECT_LE(worst, 1);
}

TEST(Hct, SolvedColoursKeepToneAndHueWhereTheGamutAllows) {
    for (double hue = 15; hue < 360; hue += 30) {
        for (double chroma : {0.0, 10.0, 40.0, 200.0}) {
            for (double tone = 10; tone <= 90; tone += 20) {
                const Hct hct = Hct::from(hue, chroma, tone);
                // Tone has to hold even when the chroma asked for, such as 200, cannot be reached.
                EXPECT_NEAR(hct.tone(), tone, 0.6) << hue << " " << chroma << " " << tone;
                // Close to grey, one step in a channel swings the hue widely, so hue is only
                // compared on colours with some chroma.
                if (chroma >= 10 && hct.chroma() > 5) {
                    // Folds the difference across 0 degrees: 359 against 1 gives 358, which
                    // becomes -2 and then 2.
                    const double dh = std::abs(std::remainder(hct.hue() - hue, 360.0));
                    EXPECT_LT(dh, 4.0) << hue << " " << chroma << " " << tone;
                }
                // An unreachable chroma gives the most chromatic colour there, never more
                // (greys keep the small chroma CAM16 sees in them).
                EXPECT_LE(hct.chroma(), std::max(chroma + 2.5, 3.0));
            }
        }
    }
}

TEST(Cam16, XyzRoundTrip) {
    for (Argb argb : {0xFF7FB0FFu, 0xFFAACBFFu, 0xFF123456u, 0xFFFFCA28u}) {
        const Cam16 cam = Cam16::fromArgb(argb);
        // The round trip must return the very same colour, with no step of tolerance.
        EXPECT_EQ(Cam16::fromJch(cam.j, cam.chroma, cam.hue).toArgb(), argb);
    }
}

TEST(ColorUtils, LabAndLstarRoundTrips) {
    for (Argb argb : {0xFF7FB0FFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF4DB6ACu}) {
        const Vec3 lab = labFromArgb(argb);
        EXPECT_EQ(argbFromLab(lab[0], lab[1], lab[2]), argb);
    }
    // 12.5 is exact in binary, so the loop really reaches 100.
    for (double lstar = 0; lstar <= 100; lstar += 12.5) EXPECT_NEAR(lstarFromY(yFromLstar(lstar)), lstar, 1e-9);
    // No 8-bit grey lies exactly at 50, so the nearest one is accepted.
    EXPECT_NEAR(lstarFromArgb(argbFromLstar(50)), 50, 0.5);
}

TEST(Contrast, WcagRatios) {
    // The ratio is (lighter + 0.05) / (darker + 0.05), so white on black gives 1.05 / 0.05 = 21.
    EXPECT_NEAR(contrastRatio(0xFF000000, 0xFFFFFFFF), 21.0, 1e-6);
    EXPECT_NEAR(contrastRatio(0xFF777777, 0xFF777777), 1.0, 1e-9);
    EXPECT_NEAR(ratioOfTones(0, 100), 21.0, 1e-6);
    // Known pair: #767676 on white is just above 4.5.
    EXPECT_NEAR(contrastRatio(0xFF767676, 0xFFFFFFFF), 4.54, 0.01);
    const double lighter = lighterTone(40, 4.5);
    EXPECT_GE(ratioOfTones(40, lighter), 4.5);
    // Even white reaches only about 1.3 against tone 90. The plain function answers -1, which
    // callers must not use as a tone, while the Unsafe ones return the end of the scale, 100 or 0.
    EXPECT_EQ(lighterTone(90, 4.5), -1);
    EXPECT_EQ(lighterToneUnsafe(90, 4.5), 100);
    EXPECT_EQ(darkerToneUnsafe(10, 4.5), 0);
}

TEST(ContrastCurve, InterpolatesBetweenLevels) {
    // The values belong to levels -1, 0, 0.5 and 1, with straight lines between them: 0.25 is
    // halfway from 3 to 5 and gives 4, 0.75 is halfway from 5 to 9 and gives 7. A level of 3 stays
    // at the last value.
    const ContrastCurve curve{1, 3, 5, 9};
    EXPECT_DOUBLE_EQ(curve.get(-1), 1);
    EXPECT_DOUBLE_EQ(curve.get(0), 3);
    EXPECT_DOUBLE_EQ(curve.get(0.25), 4);
    EXPECT_DOUBLE_EQ(curve.get(0.5), 5);
    EXPECT_DOUBLE_EQ(curve.get(0.75), 7);
    EXPECT_DOUBLE_EQ(curve.get(1), 9);
    EXPECT_DOUBLE_EQ(curve.get(3), 9);
}

TEST(TonalPalette, TonesKeepHueAndReachTheEnds) {
    const TonalPalette palette = TonalPalette::fromArgb(0xFF4DB6AC);
    EXPECT_EQ(palette.tone(0), 0xFF000000u);
    EXPECT_EQ(palette.tone(100), 0xFFFFFFFFu);
    EXPECT_NEAR(Hct::fromArgb(palette.tone(40)).tone(), 40, 0.6);
    EXPECT_NEAR(Hct::fromArgb(palette.tone(40)).hue(), palette.hue(), 2.0);
    // Asking for a tone again must give the same colour.
    EXPECT_EQ(palette.tone(40), palette.tone(40));
}

}  // namespace
}  // namespace bramet::color
