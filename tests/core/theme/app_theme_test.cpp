/*
 * Checks how a few inputs (brightness, font, ink, seed colour and contrast level) become a
 * complete theme, and how themes are then used. AppTheme::theme generates a colour scheme from the
 * seed and adjusts it for high contrast or ink, and equal inputs share one result. The later tests
 * take such themes through the logo accent, the reading style, blending between two themes and the
 * borders of surfaces. Blending moves numbers and colours gradually but flips ink at the halfway
 * point, which the tests pin down on both sides.
 */
#include "core/theme/app_theme.hpp"

#include <gtest/gtest.h>

#include "core/theme/color/contrast.hpp"
#include "core/theme/color/hct.hpp"

namespace bramet {
namespace {

using color::Argb;
using color::ColorRole;

// Fixes the font so that the tests vary only the other inputs. The result is a shared pointer, so
// comparing two results compares identity, not contents.
std::shared_ptr<const ThemeData> themeOf(Brightness brightness, bool ink, Argb seed, double contrast) {
    return AppTheme::theme(ThemeInputs{brightness, std::string(kAtkinsonFamily), ink, seed, contrast});
}

TEST(AppTheme, ContrastJustBelowOneKeepsTheGeneratedLook) {
    struct Case {
        double level;
        bool blackOrWhiteSurfaces;
        int minWeight;
        double chorusBar;
    };
    // High contrast starts at exactly 1.0 and nothing of it shows earlier: 0.99 still has the
    // weight 400 and the 4 pixel bar, and 1.0 jumps to 500 and 6.
    const Case cases[] = {{0.99, false, 400, 4.0}, {1.0, true, 500, 6.0}};
    for (const Case& c : cases) {
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            SCOPED_TRACE(c.level);
            const auto theme = themeOf(brightness, false, 0xFFAACBFF, c.level);
            const Argb pure = brightness == Brightness::dark ? 0xFF000000 : 0xFFFFFFFF;
            const Argb text = brightness == Brightness::dark ? 0xFFFFFFFF : 0xFF000000;
            // Compares two truth values, so at 0.99 the test also fails if the surface is already
            // pure black or white.
            EXPECT_EQ((*theme)[ColorRole::surface] == pure, c.blackOrWhiteSurfaces);
            // (At 0.99 the generated text may already be black or white on its own.)
            if (c.blackOrWhiteSurfaces) EXPECT_EQ((*theme)[ColorRole::onSurface], text);
            // Starts above the weights in use, so the loop ends with the lightest weight of all
            // the text roles.
            int minWeight = 1000;
            for (const TextStyle& style : theme->textTheme.styles) minWeight = std::min(minWeight, style.weight);
            EXPECT_EQ(minWeight, c.minWeight);
            EXPECT_EQ(theme->readingStyle.chorusBarWidth, c.chorusBar);
            EXPECT_EQ(theme->highContrast, c.level >= 1.0);
        }
    }
}

TEST(AppTheme, HighContrastKeepsSizesAndRaisesOnlyLightWeights) {
    const TextTheme standard = AppTheme::textTheme(Brightness::light, std::nullopt, false);
    const TextTheme high = AppTheme::textTheme(Brightness::light, std::nullopt, true);
    for (std::size_t i = 0; i < kTextRoleCount; ++i) {
        EXPECT_EQ(high.styles[i].size, standard.styles[i].size);
        // 500 is a floor, not an offset: a weight of 400 rises to 500, while 700 stays 700.
        EXPECT_EQ(high.styles[i].weight, std::max(500, standard.styles[i].weight));
    }
    EXPECT_EQ(AppTheme::textTheme(Brightness::dark, std::string("OpenDyslexic"), false).fontFamily, "OpenDyslexic");
}

TEST(AppTheme, MonoAtStandardContrastIsInk) {
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        const bool dark = brightness == Brightness::dark;
        const auto theme = themeOf(brightness, true, 0xFFAACBFF, 0.0);
        const Argb surface = dark ? 0xFF000000 : 0xFFFFFFFF;
        const Argb onSurface = dark ? 0xFFFFFFFF : 0xFF000000;
        EXPECT_EQ((*theme)[ColorRole::surface], surface);
        // In ink the containers merge with the surface, so they can no longer be told apart by
        // fill; the outline in the text colour has to do that instead.
        for (ColorRole role : {ColorRole::surfaceContainer, ColorRole::surfaceContainerHighest,
                               ColorRole::surfaceDim, ColorRole::secondaryContainer, ColorRole::tertiaryContainer}) {
            EXPECT_EQ((*theme)[role], surface) << color::cssName(role);
        }
        EXPECT_EQ((*theme)[ColorRole::outline], onSurface);
        // Zero is fully transparent, not black, which would be 0xFF000000; shadow and tint thus
        // vanish in ink.
        EXPECT_EQ((*theme)[ColorRole::shadow], 0u);
        EXPECT_EQ((*theme)[ColorRole::surfaceTint], 0u);
        // The container takes the full primary colour, so text on it has to suit primary as well.
        EXPECT_EQ((*theme)[ColorRole::primaryContainer], (*theme)[ColorRole::primary]);
        EXPECT_TRUE(theme->readingStyle.ink);
        EXPECT_TRUE(theme->ink.enabled);
        EXPECT_EQ(theme->ink.side, onSurface);
        EXPECT_EQ(theme->ink.sideWidth, 1.5);
        EXPECT_EQ(theme->snackBar.elevation, 0);
    }
}

TEST(AppTheme, DividerComesFromTheUnadjustedScheme) {
    const auto high = themeOf(Brightness::light, false, 0xFFAACBFF, 1.0);
    // The adjusted outline variant is the outline; the divider stays the quiet generated one.
    EXPECT_EQ((*high)[ColorRole::outlineVariant], (*high)[ColorRole::outline]);
    // The divider is picked before the contrast adjustment. Taken afterwards, it would equal the
    // outline and be as strong as a border.
    EXPECT_NE(high->divider, (*high)[ColorRole::outlineVariant]);
}

TEST(AppTheme, TextRolesStayReadableOnTheAdjustedSurfaces) {
    // Seven seeds with two ink settings, two brightnesses and three levels make 84 themes, and six
    // pairs in each give 504 checks.
    const Argb seeds[] = {0xFFAACBFF, 0xFFB39DDB, 0xFFF48FB1, 0xFFFF8A65, 0xFFFFCA28, 0xFF81C784, 0xFF4DB6AC};
    for (Argb seed : seeds) {
        for (bool ink : {false, true}) {
            for (Brightness brightness : {Brightness::light, Brightness::dark}) {
                for (double level : {0.0, 0.5, 1.0}) {
                    const auto theme = themeOf(brightness, ink, seed, level);
                    const std::pair<ColorRole, ColorRole> pairs[] = {
                        {ColorRole::onSurface, ColorRole::surface},
                        {ColorRole::onSurface, ColorRole::surfaceContainerHighest},
                        {ColorRole::onPrimary, ColorRole::primary},
                        {ColorRole::onPrimaryContainer, ColorRole::primaryContainer},
                        {ColorRole::onSecondaryContainer, ColorRole::secondaryContainer},
                        {ColorRole::onInverseSurface, ColorRole::inverseSurface},
                    };
                    for (auto [fg, bg] : pairs) {
                        // 4.5 to 1 is the WCAG AA minimum for text of normal size.
                        EXPECT_GE(color::contrastRatio((*theme)[fg], (*theme)[bg]), 4.5)
                            << std::hex << seed << " " << color::cssName(fg) << " ink " << ink << " level " << level;
                    }
                }
            }
        }
    }
}

TEST(AppTheme, EqualInputsShareOneTheme) {
    // Equal pointers mean that the second call returned the theme already built. Code that holds a
    // theme can thus detect a change by comparing pointers.
    EXPECT_EQ(themeOf(Brightness::light, false, 0xFF4DB6AC, 0.5), themeOf(Brightness::light, false, 0xFF4DB6AC, 0.5));
    EXPECT_NE(themeOf(Brightness::light, false, 0xFF4DB6AC, 0.5), themeOf(Brightness::dark, false, 0xFF4DB6AC, 0.5));
}

TEST(AppTheme, DarkForIsSeededByThePrimaryInTheAppsFont) {
    // The starting theme differs from the defaults in font and contrast, so the checks below can
    // show that the overlay takes over neither.
    const auto light = AppTheme::theme(ThemeInputs{Brightness::light, std::string("OpenDyslexic"), false, 0xFFF48FB1, 1.0});
    const auto overlay = AppTheme::darkFor(*light);
    EXPECT_TRUE(overlay->isDark());
    EXPECT_EQ(overlay->textTheme.fontFamily, kAtkinsonFamily);
    EXPECT_EQ(overlay->inputs.contrastLevel, 0.0);
    // The seed is the primary colour as it came out of the light theme, not the seed that theme
    // was made from.
    EXPECT_EQ(overlay->inputs.seed, (*light)[ColorRole::primary]);
    EXPECT_FALSE(overlay->readingStyle.ink);
    // Ink, unlike font and contrast, does carry over.
    EXPECT_TRUE(AppTheme::darkFor(*themeOf(Brightness::light, true, 0xFFAACBFF, 0))->readingStyle.ink);
}

TEST(LogoColors, BrametSeedKeepsTheBlueOthersTakeTheSeedsHue) {
    // This seed is mapped to the fixed logo blue, so the logo looks exactly as drawn under the
    // bramet palette.
    EXPECT_EQ(LogoColors::fromSeed(0xFFAACBFF).accent, 0xFF7FB0FFu);
    const color::Hct blue = color::Hct::fromArgb(0xFF7FB0FF);
    // The other accents take only their hue from the seed. Their tone stays within 1 of this blue,
    // so the logo is equally light in each palette.
    for (Argb seed : {0xFFB39DDBu, 0xFFF48FB1u, 0xFFFF8A65u, 0xFF81C784u, 0xFF4DB6ACu}) {
        const Argb accent = LogoColors::fromSeed(seed).accent;
        EXPECT_EQ(color::alphaFromArgb(accent), 0xFF);
        const color::Hct hct = color::Hct::fromArgb(accent);
        EXPECT_NEAR(hct.hue(), color::Hct::fromArgb(seed).hue(), 3.0) << std::hex << seed;
        EXPECT_NEAR(hct.tone(), blue.tone(), 1.0);
    }
    // Halfway between 0 and 255 is 127.5, which rounds up to 128, or 0x80.
    EXPECT_EQ(LogoColors::lerp({0xFF000000}, {0xFFFFFFFF}, 0.5).accent, 0xFF808080u);
}

TEST(ReadingStyle, IndentBarColourAndLabels) {
    const auto standard = themeOf(Brightness::light, false, 0xFFAACBFF, 0.0);
    const auto high = themeOf(Brightness::light, false, 0xFFAACBFF, 1.0);
    // The indent follows the bar: a width of 4 gives 16 and a width of 6 gives 18, so the space
    // beside the bar stays 12.
    EXPECT_EQ(ReadingStyle::of(*standard).chorusIndent(), 16);
    EXPECT_EQ(ReadingStyle::of(*high).chorusIndent(), 18);
    EXPECT_EQ(ReadingStyle{}.chorusIndent(), 16);

    const auto& scheme = standard->colorScheme;
    EXPECT_EQ(ReadingStyle{}.chorusBarColor(scheme), scheme[ColorRole::tertiary]);
    // Ink leaves no room for a coloured bar, so the tertiary colour gives way to the text colour.
    EXPECT_EQ(ReadingStyle{}.copyWith(true).chorusBarColor(scheme), scheme[ColorRole::onSurface]);

    const LabelDecoration plain = ReadingStyle{}.label(scheme, 0xFF112233, 0xFF445566, 6, LabelBorder{0xFF010203, 1});
    EXPECT_EQ(plain.fill, 0xFF112233u);
    EXPECT_EQ(plain.textColor, 0xFF445566u);
    EXPECT_EQ(plain.borderColor, 0xFF010203u);
    // No border is passed here, yet ink adds one of 1.5 in the text colour, because without a fill
    // the label would have no visible edge. The caller's fill and text colours are dropped, and
    // only the radius is kept.
    const LabelDecoration ink = ReadingStyle{}.copyWith(true).label(scheme, 0xFF112233, 0xFF445566, 6);
    EXPECT_FALSE(ink.fill.has_value());
    EXPECT_EQ(ink.borderColor, scheme[ColorRole::onSurface]);
    EXPECT_EQ(ink.borderWidth, 1.5);
    EXPECT_EQ(ink.textColor, scheme[ColorRole::onSurface]);
    EXPECT_EQ(ink.radius, 6);
}

TEST(ReadingStyle, BlendMovesWidthAndFlipsInkHalfway) {
    // A quarter of the way from 4 to 6 is 4.5 with ink still off. At exactly 0.5 the width is 5
    // and ink already belongs to the second style.
    const ReadingStyle a{false, 4}, b{true, 6};
    EXPECT_EQ(ReadingStyle::lerp(a, b, 0.25), (ReadingStyle{false, 4.5}));
    EXPECT_EQ(ReadingStyle::lerp(a, b, 0.5), (ReadingStyle{true, 5}));
}

}  // namespace
}  // namespace bramet

#include "core/theme/theme_blend.hpp"

namespace bramet {
namespace {

TEST(ThemeBlend, ColoursMoveAndInkFlipsHalfway) {
    const auto light = AppTheme::theme(ThemeInputs{Brightness::light});
    const auto ink = AppTheme::theme(ThemeInputs{Brightness::dark, std::nullopt, true, 0xFFAACBFF, 1.0});
    // At 0 and 1 the blend must give the end colours exactly, so that a finished transition leaves
    // no trace of rounding.
    EXPECT_EQ(blendThemes(*light, *ink, 0).colorScheme.colors, light->colorScheme.colors);
    EXPECT_EQ(blendThemes(*light, *ink, 1).colorScheme.colors, ink->colorScheme.colors);
    const ThemeData half = blendThemes(*light, *ink, 0.5);
    // The dark ink theme has a pure black surface, so the halfway surface is the light one mixed
    // evenly with black.
    EXPECT_EQ(half[color::ColorRole::surface], color::lerpArgb((*light)[color::ColorRole::surface], 0xFF000000, 0.5));
    EXPECT_TRUE(half.readingStyle.ink);
    // The bar is 4 wide in the light theme and 6 in the high contrast one, which makes 5 halfway.
    EXPECT_EQ(half.readingStyle.chorusBarWidth, 5.0);
    EXPECT_FALSE(blendThemes(*light, *ink, 0.49).readingStyle.ink);
    // Alpha is blended like the other channels, and the colours are not weighted by it: each of
    // the four goes from 0 to 255 and ends at 0x80.
    EXPECT_EQ(color::lerpArgb(0x00000000, 0xFFFFFFFF, 0.5), 0x80808080u);
}

}  // namespace
}  // namespace bramet

#include "core/theme/app_surfaces.hpp"

namespace bramet {
namespace {

TEST(AppSurfaces, InkOutlinesEverythingElseKeepsTheCallersOwn) {
    const auto plain = AppTheme::theme(ThemeInputs{Brightness::dark});
    const auto ink = AppTheme::theme(ThemeInputs{Brightness::dark, std::nullopt, true});
    // Differs from the ink line in both colour and width, so the checks can tell whose side was
    // returned.
    const SurfaceSide own{0xFF123456, 1};
    EXPECT_FALSE(AppSurfaces::isInk(*plain));
    // Without ink and without a side of the caller's own there is no border at all, which is not
    // the same as a border of width 0.
    EXPECT_EQ(AppSurfaces::border(*plain), std::nullopt);
    EXPECT_EQ(AppSurfaces::side(*plain, own), own);
    EXPECT_TRUE(AppSurfaces::isInk(*ink));
    // In ink the caller's side is replaced as a whole, colour and width, by the white line of the
    // dark theme.
    EXPECT_EQ(AppSurfaces::border(*ink, own), (SurfaceSide{0xFFFFFFFF, 1.5}));
    EXPECT_EQ(AppSurfaces::side(*ink), (SurfaceSide{0xFFFFFFFF, 1.5}));
}

}  // namespace
}  // namespace bramet
