/*
 * Checks the colour schemes that DynamicScheme::fromSeed makes from a seed, a variant, light or
 * dark, and a contrast level. Two sweeps take nine palette seeds through both brightnesses and
 * three levels, 54 schemes each, and test relations between roles: contrast against the
 * background, and the distance between accents and containers. The other scheme tests use single
 * seeds to check exact tones and colours, the grey variant and the effect of a higher level. A
 * last test covers the CSS names of the roles, which the sweeps also use to label failures.
 */
#include "core/theme/color/dynamic_scheme.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace bramet::color {
namespace {

struct Seed {
    // Used only in the trace of a failure.
    const char* palette;
    Argb seed;
    // The mono entry shares its seed with bramet, so the two differ by the variant alone.
    SchemeVariant variant;
};

// The seeds of the nine palettes ("system" falls back to the bramet seed).
const Seed kSeeds[] = {
    {"bramet", 0xFFAACBFF, SchemeVariant::tonalSpot},  {"system", 0xFFAACBFF, SchemeVariant::tonalSpot},
    {"lavender", 0xFFB39DDB, SchemeVariant::tonalSpot}, {"rose", 0xFFF48FB1, SchemeVariant::tonalSpot},
    {"coral", 0xFFFF8A65, SchemeVariant::tonalSpot},    {"amber", 0xFFFFCA28, SchemeVariant::tonalSpot},
    {"sage", 0xFF81C784, SchemeVariant::tonalSpot},     {"lagoon", 0xFF4DB6AC, SchemeVariant::tonalSpot},
    {"mono", 0xFFAACBFF, SchemeVariant::monochrome},
};

TEST(DynamicScheme, EveryRoleMeetsItsContrastTargetAgainstItsBackground) {
    for (const Seed& seed : kSeeds) {
        for (bool dark : {false, true}) {
            // Standard contrast, the middle level and the highest.
            for (double level : {0.0, 0.5, 1.0}) {
                const DynamicScheme scheme = DynamicScheme::fromSeed(seed.seed, seed.variant, dark, level);
                for (std::size_t i = 0; i < kColorRoleCount; ++i) {
                    // Walks the enum by number, which needs the roles to run from 0 to
                    // kColorRoleCount - 1 without gaps.
                    const auto role = static_cast<ColorRole>(i);
                    const auto background = scheme.backgroundOf(role);
                    // A role that is not drawn on another one has no pair to measure.
                    if (!background) continue;
                    SCOPED_TRACE(std::string(seed.palette) + (dark ? " dark " : " light ") + std::to_string(level) +
                                 " " + std::string(cssName(role)) + " on " + std::string(cssName(*background)));
                    // Read without a check, so a role that names a background must have a target
                    // as well.
                    const double target = *scheme.contrastTargetOf(role);
                    // Measured on the finished colours, whose channels are rounded to 8 bits, so
                    // the ratio can land slightly beside the one worked out from tones.
                    const double ratio = contrastRatio(scheme.get(role), scheme.get(*background));
                    // A target past what the background allows is met as far as it can be: by
                    // black or white.
                    const double tone = scheme.tone(role);
                    // Half a tone of room at each end counts as black or white.
                    const bool atEnd = tone <= 0.5 || tone >= 99.5;
                    // The slack covers that rounding: a target of 7 accepts 6.95. The 4.5 floor
                    // after it has no slack and no exception for the ends, so white text that
                    // cannot reach 7 must still reach 4.5.
                    if (!atEnd) EXPECT_GE(ratio, target - 0.05);
                    // Text roles always stay readable.
                    if (target >= 4.5) EXPECT_GE(ratio, 4.5);
                }
            }
        }
    }
}

TEST(DynamicScheme, ContainersAndTheirAccentsStayTenTonesApart) {
    const std::pair<ColorRole, ColorRole> pairs[] = {
        {ColorRole::primaryContainer, ColorRole::primary},
        {ColorRole::secondaryContainer, ColorRole::secondary},
        {ColorRole::tertiaryContainer, ColorRole::tertiary},
        {ColorRole::errorContainer, ColorRole::error},
    };
    for (const Seed& seed : kSeeds) {
        for (bool dark : {false, true}) {
            for (double level : {0.0, 0.5, 1.0}) {
                const DynamicScheme scheme = DynamicScheme::fromSeed(seed.seed, seed.variant, dark, level);
                for (auto [container, accent] : pairs) {
                    SCOPED_TRACE(std::string(seed.palette) + (dark ? " dark " : " light ") + std::to_string(level) +
                                 " " + std::string(cssName(accent)));
                    // The accent may be the lighter or the darker of the two, so only the distance
                    // counts.
                    const double gap = std::abs(scheme.tone(accent) - scheme.tone(container));
                    // An accent already at 0 or 100 cannot move further away from its container,
                    // so a smaller gap is accepted there.
                    const bool clamped = scheme.tone(accent) <= 0 || scheme.tone(accent) >= 100;
                    // The tiny allowance is for floating point: a gap meant to be 10 may come out
                    // a hair below it.
                    EXPECT_TRUE(gap >= 10 - 1e-9 || clamped) << gap;
                    // Accents avoid the 50-60 band where neither text colour reads well.
                    EXPECT_FALSE(scheme.tone(accent) >= 50 && scheme.tone(accent) < 60);
                }
            }
        }
    }
}

TEST(DynamicScheme, TonalSpotStandardTones) {
    const DynamicScheme light = DynamicScheme::fromSeed(0xFF0000FF, SchemeVariant::tonalSpot, false, 0.0);
    const DynamicScheme dark = DynamicScheme::fromSeed(0xFF0000FF, SchemeVariant::tonalSpot, true, 0.0);
    struct Case {
        // Refers to one of the two schemes above, which outlive the table.
        const DynamicScheme& scheme;
        ColorRole role;
        double tone;
    };
    // Light and dark are not mirror images: primary goes from 40 to 80 and its text from 100 to
    // 20, while surface goes from 98 to 6.
    const Case cases[] = {
        {light, ColorRole::primary, 40},         {light, ColorRole::onPrimary, 100},
        {light, ColorRole::primaryContainer, 90}, {light, ColorRole::surface, 98},
        {light, ColorRole::onSurface, 10},       {light, ColorRole::outline, 50},
        {dark, ColorRole::primary, 80},          {dark, ColorRole::onPrimary, 20},
        {dark, ColorRole::surface, 6},           {dark, ColorRole::surfaceContainerHighest, 22},
        {dark, ColorRole::onSurface, 90},        {dark, ColorRole::inverseSurface, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(cssName(c.role)));
        // Tones are compared before any rounding to a colour, so they have to match to within
        // floating-point error.
        EXPECT_DOUBLE_EQ(c.scheme.tone(c.role), c.tone);
    }
    // Reference colours of the published algorithm for a pure blue seed.
    EXPECT_EQ(light.get(ColorRole::primary), 0xFF555992u);
    EXPECT_EQ(dark.get(ColorRole::primary), 0xFFBEC2FFu);
    EXPECT_EQ(light.get(ColorRole::primaryContainer), 0xFFE0E0FFu);
    EXPECT_EQ(light.get(ColorRole::surface), 0xFFFBF8FFu);
    // Tonal spot: a calm primary of the seed's hue, a tertiary turned by 60 degrees.
    EXPECT_NEAR(Hct::fromArgb(light.get(ColorRole::primary)).chroma(), 36, 1.5);
    // The 8-bit colour shifts the hue a little, hence the two degrees of room.
    EXPECT_NEAR(Hct::fromArgb(light.get(ColorRole::primary)).hue(), Hct::fromArgb(0xFF0000FF).hue(), 2.0);
    // The turn can pass 360, so the sum is wrapped. Blue has a hue near 282.8, which puts the
    // tertiary near 342.8.
    EXPECT_NEAR(Hct::fromArgb(light.get(ColorRole::tertiary)).hue(),
                sanitizeDegrees(Hct::fromArgb(0xFF0000FF).hue() + 60), 2.0);
}

TEST(DynamicScheme, MonochromeIsGreyWithBlackOrWhitePrimary) {
    for (bool dark : {false, true}) {
        // The seed is a clear pink, so a grey result shows that the variant drops the seed's
        // colour.
        const DynamicScheme scheme = DynamicScheme::fromSeed(0xFFF48FB1, SchemeVariant::monochrome, dark, 0.0);
        EXPECT_EQ(scheme.get(ColorRole::primary), dark ? 0xFFFFFFFFu : 0xFF000000u);
        for (ColorRole role : {ColorRole::surface, ColorRole::secondary, ColorRole::tertiaryContainer}) {
            const Argb argb = scheme.get(role);
            // Equal red, green and blue make a grey; comparing red with green and green with blue
            // covers all three.
            EXPECT_EQ(redFromArgb(argb), greenFromArgb(argb));
            EXPECT_EQ(greenFromArgb(argb), blueFromArgb(argb));
        }
    }
}

TEST(DynamicScheme, HigherContrastMovesSurfacesAndText) {
    const DynamicScheme standard = DynamicScheme::fromSeed(0xFFAACBFF, SchemeVariant::tonalSpot, false, 0.0);
    const DynamicScheme high = DynamicScheme::fromSeed(0xFFAACBFF, SchemeVariant::tonalSpot, false, 1.0);
    // A lower tone is darker: in the light scheme, more contrast deepens this container.
    EXPECT_LT(high.tone(ColorRole::surfaceContainerHighest), standard.tone(ColorRole::surfaceContainerHighest));
    // Each text colour is measured against the surface of its own scheme, since both may move with
    // the level.
    EXPECT_GT(contrastRatio(high.get(ColorRole::onSurfaceVariant), high.get(ColorRole::surface)),
              contrastRatio(standard.get(ColorRole::onSurfaceVariant), standard.get(ColorRole::surface)));
}

// Each capital becomes an underscore and a small letter, so surfaceContainerHigh gives
// surface_container_high.
TEST(ColorRole, CssNamesAreSnakeCase) {
    EXPECT_EQ(cssName(ColorRole::primary), "primary");
    EXPECT_EQ(cssName(ColorRole::onSurface), "on_surface");
    EXPECT_EQ(cssName(ColorRole::surfaceContainerHigh), "surface_container_high");
    EXPECT_EQ(cssName(ColorRole::surfaceTint), "surface_tint");
}

}  // namespace
}  // namespace bramet::color
