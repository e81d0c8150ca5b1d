/*
 * Renders themes to CSS text and searches that text for exact fragments, then checks how
 * appearance settings pick the inputs of a theme. The rendering tests build a theme from
 * ThemeInputs and pass it to ThemeCss::render. The selection tests run the step before that, where
 * selectThemes turns settings into four sets of inputs and a choice of the active one. No display
 * is needed, since the results are compared as plain strings and values.
 */
#include "core/theme/theme_css.hpp"

#include <gtest/gtest.h>

#include "core/theme/theme_selection.hpp"

namespace bramet {
namespace {

using color::ColorRole;

TEST(ThemeCss, NamesEveryRoleAndTheTypeScale) {
    const auto theme = AppTheme::theme(ThemeInputs{});
    const std::string css = ThemeCss::render(*theme);
    for (std::size_t i = 0; i < color::kColorRoleCount; ++i) {
        const auto role = static_cast<ColorRole>(i);
        // The whole line is matched, from the directive to the newline. A role name that merely
        // begins another name cannot match, because a blank must follow it.
        const std::string line = "@define-color " + std::string(color::cssName(role)) + " " +
                                 ThemeCss::cssColor((*theme)[role]) + ";\n";
        EXPECT_NE(css.find(line), std::string::npos) << line;
    }
    // The fragment spans several lines, so it also fixes the order of the properties and the
    // two-space indent. Reordering them in the renderer fails here even if the style looks the
    // same.
    EXPECT_NE(css.find(".title-medium {\n  font-size: 16px;\n  font-weight: 500;"), std::string::npos);
    EXPECT_NE(css.find("font-family: \"AtkinsonHyperlegibleNext\""), std::string::npos);
    EXPECT_NE(css.find("@define-color divider "), std::string::npos);
    EXPECT_NE(css.find(".ink-outline {\n  border-width: 0;"), std::string::npos);
    EXPECT_EQ(css.find(".bramet-segmented > button:checked"), std::string::npos) << "a tonal fill shows outside ink";
}

TEST(ThemeCss, SystemFontHighContrastAndInk) {
    // With no font family given, the sheet must not mention font-family at all, so the font stays
    // that of the desktop.
    const auto theme = AppTheme::theme(ThemeInputs{Brightness::dark, std::nullopt, true, 0xFFAACBFF, 1.0});
    const std::string css = ThemeCss::render(*theme);
    EXPECT_EQ(css.find("font-family"), std::string::npos);
    EXPECT_NE(css.find(".body-medium {\n  font-size: 14px;\n  font-weight: 500;"), std::string::npos);
    EXPECT_NE(css.find(".ink-outline {\n  border: 2px solid @on_surface;"), std::string::npos);
    EXPECT_NE(css.find(".bramet-segmented > button:checked {\n  background-color: @primary;"), std::string::npos);
    EXPECT_NE(css.find("@define-color shadow rgba(0,0,0,0.000);"), std::string::npos);
    EXPECT_NE(css.find("@define-color surface #000000;"), std::string::npos);
}

TEST(ThemeCss, Colours) {
    EXPECT_EQ(ThemeCss::cssColor(0xFF7FB0FF), "#7fb0ff");
    // The top byte is alpha: 0x80 is 128, and 128 / 255 rounds to 0.502. A full alpha of 0xFF
    // gives the short hex form instead.
    EXPECT_EQ(ThemeCss::cssColor(0x80FF0000), "rgba(255,0,0,0.502)");
}

TEST(ThemeSelection, SettingsToTheFourThemes) {
    struct Case {
        const char* name;
        AppearanceInputs in;
        // Expected contrast levels: normal for the light and dark themes, high for both
        // high-contrast ones.
        double normal, high;
        bool dark, highContrastShown;
    };
    // Members left out of a row take the defaults of AppearanceInputs. In the fifth row the 0.3
    // reaches the normal themes unchanged, while the high-contrast pair stays at 1.0. In the last
    // row the chosen light mode wins over the dark desktop.
    const Case cases[] = {
        {"StandardLight", {AppThemeMode::light, AppContrastMode::standard}, 0.0, 0.0, false, false},
        {"MediumDark", {AppThemeMode::dark, AppContrastMode::medium}, 0.5, 0.5, true, false},
        {"HighEverywhere", {AppThemeMode::system, AppContrastMode::highContrast}, 1.0, 1.0, false, false},
        {"SystemWithoutReading", {AppThemeMode::system, AppContrastMode::system}, 0.0, 1.0, false, false},
        {"SystemDarkAndHighContrastDesktop",
         {AppThemeMode::system, AppContrastMode::system, AppFontFamily::system, AppColorPalette::bramet, true, true,
          std::nullopt, 0.3},
         0.3, 1.0, true, true},
        {"ForcedLightOverDarkDesktop",
         {AppThemeMode::light, AppContrastMode::system, AppFontFamily::system, AppColorPalette::bramet, true},
         0.0, 1.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ThemeSelection s = selectThemes(c.in);
        EXPECT_EQ(s.light.contrastLevel, c.normal);
        EXPECT_EQ(s.dark.contrastLevel, c.normal);
        EXPECT_EQ(s.highContrastLight.contrastLevel, c.high);
        EXPECT_EQ(s.highContrastDark.contrastLevel, c.high);
        EXPECT_EQ(s.active().brightness == Brightness::dark, c.dark);
        EXPECT_EQ(s.useHighContrast, c.highContrastShown);
    }
}

TEST(ThemeSelection, PaletteSeedsInkAndFonts) {
    // The second argument is the desktop's colour and counts for the system palette only. Without
    // it, that palette falls back to the same seed as bramet.
    EXPECT_EQ(paletteSeed(AppColorPalette::bramet, 0xFF123456), 0xFFAACBFFu);
    EXPECT_EQ(paletteSeed(AppColorPalette::system, std::nullopt), 0xFFAACBFFu);
    EXPECT_EQ(paletteSeed(AppColorPalette::system, 0xFF123456), 0xFF123456u);
    EXPECT_EQ(paletteSeed(AppColorPalette::lagoon, std::nullopt), 0xFF4DB6ACu);
    EXPECT_EQ(paletteSeed(AppColorPalette::mono, std::nullopt), 0xFFAACBFFu);
    AppearanceInputs mono;
    mono.palette = AppColorPalette::mono;
    EXPECT_TRUE(selectThemes(mono).light.ink);
    EXPECT_FALSE(selectThemes(AppearanceInputs{}).light.ink);
    EXPECT_EQ(fontFamilyName(AppFontFamily::openDyslexic), "OpenDyslexic");
    EXPECT_EQ(fontFamilyName(AppFontFamily::system), std::nullopt);
}

}  // namespace
}  // namespace bramet
