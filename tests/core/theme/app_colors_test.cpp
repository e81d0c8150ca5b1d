/*
 * Checks the palette that gives each index a background and foreground pair. Index, brightness,
 * ink flag and style go in; ink overrides index and style, and otherwise the pair keeps the hue of
 * a base colour and takes its lightness from a table. The HSL conversions the checks rely on are
 * tested at the end by a round trip.
 */
#include "core/theme/app_colors.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(AppColors, IndexesWrapBothWays) {
    for (TagColorStyle style : {TagColorStyle::vivid, TagColorStyle::pastel, TagColorStyle::highContrast}) {
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            EXPECT_EQ(AppColors::getPaletteColors(12, brightness, false, style),
                      AppColors::getPaletteColors(0, brightness, false, style));
            EXPECT_EQ(AppColors::getPaletteColors(-1, brightness, false, style),
                      AppColors::getPaletteColors(11, brightness, false, style));
            // With 12 colours, -13 has to land on 11. The C++ remainder of -13 by 12 is -1, so a
            // remainder alone would still point before the first colour.
            EXPECT_EQ(AppColors::getPaletteColors(-13, brightness, false, style),
                      AppColors::getPaletteColors(11, brightness, false, style));
        }
    }
}

TEST(AppColors, InkIgnoresIndexAndStyle) {
    for (int index : {0, 5, -1, 40}) {
        for (TagColorStyle style : {TagColorStyle::vivid, TagColorStyle::highContrast}) {
            // The pair is background first, then foreground: black on white in light mode, swapped
            // in dark mode.
            EXPECT_EQ(AppColors::getPaletteColors(index, Brightness::light, true, style),
                      (PaletteColors{0xFFFFFFFF, 0xFF000000}));
            EXPECT_EQ(AppColors::pitchClassColors(index, Brightness::dark, true, style),
                      (PaletteColors{0xFF000000, 0xFFFFFFFF}));
        }
    }
}

TEST(AppColors, PairsKeepTheBaseHueWithTheTablesLightness) {
    struct Case {
        int index;
        TagColorStyle style;
        Brightness brightness;
        double background, foreground;
    };
    const Case cases[] = {
        {0, TagColorStyle::pastel, Brightness::light, 0.9, 0.28},
        {7, TagColorStyle::vivid, Brightness::dark, 0.18, 0.86},
        {10, TagColorStyle::vivid, Brightness::light, 0.82, 0.19},
        {4, TagColorStyle::pastel, Brightness::dark, 0.15, 0.73},
        {9, TagColorStyle::pastel, Brightness::dark, 0.15, 0.7},
        {3, TagColorStyle::highContrast, Brightness::dark, 0.08, 0.92},
        {3, TagColorStyle::highContrast, Brightness::light, 0.94, 0.08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const auto [bg, fg] = AppColors::getPaletteColors(c.index, c.brightness, false, c.style);
        const Hsl base = hslFromArgb(AppColors::baseColors()[static_cast<std::size_t>(c.index)]);
        for (auto [argb, lightness] : {std::pair{bg, c.background}, std::pair{fg, c.foreground}}) {
            const Hsl hsl = hslFromArgb(argb);
            EXPECT_EQ(color::alphaFromArgb(argb), 0xFF);
            // One step of an 8-bit channel moves the lightness by at most 1/255, and by 1/510 when
            // only the highest or lowest channel changes, so the tolerance covers little more than
            // rounding.
            EXPECT_NEAR(hsl.lightness, lightness, 0.003);
            // 8-bit channels move the hue of very dark or light colours a little.
            EXPECT_NEAR(hsl.hue, base.hue, 4.0);
        }
    }
}

TEST(AppColors, DefaultStyleIsPastel) {
    EXPECT_EQ(AppColors::pitchClassColors(2, Brightness::light),
              AppColors::getPaletteColors(2, Brightness::light, false, TagColorStyle::pastel));
}

TEST(Hsl, RoundTripsTheBaseColours) {
    // The comparison is exact, so the HSL values must keep enough precision to round back to the
    // same 8-bit channels.
    for (color::Argb base : AppColors::baseColors()) EXPECT_EQ(argbFromHsl(hslFromArgb(base)), base);
}

}  // namespace
}  // namespace bramet
