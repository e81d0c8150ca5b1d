/*
 * Checks that a badge's colours depend on the root of its key, on brightness and on ink. The first
 * two tests call the free functions keyBadgeIndex and keyBadgeColors directly and need no display;
 * the last builds a real badge and changes the theme under it.
 */
#include "features/songs/presentation/key_badge.hpp"

#include <gtest/gtest.h>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/theme/app_theme.hpp"

namespace bramet {
namespace {

TEST(KeyBadgeTest, KeysOfOnePitchClassShareTheirColours) {
    struct Case {
        const char* a;
        const char* b;
    };
    // Each pair names one root in two ways: sharp or flat, major or minor, Do or C. F#m and Gb,
    // for example, must agree although neither the letter nor the mode matches.
    const Case cases[] = {{"C#", "Db"}, {"A", "Am"}, {"Bb", "A#m"}, {"F#m", "Gb"}, {"Do", "C"}};
    for (const auto& c : cases) {
        for (auto brightness : {Brightness::light, Brightness::dark}) {
            EXPECT_EQ(keyBadgeColors(c.a, brightness, false), keyBadgeColors(c.b, brightness, false))
                << c.a << " / " << c.b;
        }
        EXPECT_EQ(keyBadgeIndex(c.a), keyBadgeIndex(c.b)) << c.a << " / " << c.b;
    }
    EXPECT_NE(keyBadgeIndex("C"), keyBadgeIndex("D"));
}

TEST(KeyBadgeTest, TextWithoutARootStillGetsOneLastingColour) {
    for (const char* text : {"", "?", "xyz", "Hmm… no key", "123"}) {
        const int index = keyBadgeIndex(text);
        EXPECT_GE(index, 0) << text;
        EXPECT_LT(index, 12) << text;
        // The copy lives in another buffer, so this holds only if the index comes from the
        // characters and not from their address.
        EXPECT_EQ(index, keyBadgeIndex(std::string(text))) << text;
        EXPECT_EQ(keyBadgeColors(text, Brightness::light, false), keyBadgeColors(text, Brightness::light, false));
    }
}

TEST(KeyBadgeTest, BadgeFollowsTheThemesBrightnessAndInk) {
    BRAMET_REQUIRE_GTK();
    ThemeDataHolder theme(AppTheme::theme({.brightness = Brightness::light}));
    KeyBadge badge("Em", theme);
    EXPECT_EQ(badge.colors(), keyBadgeColors("Em", Brightness::light, false));
    // The same badge is kept through both changes, so it has to pick up new theme data by itself.
    theme.set(AppTheme::theme({.brightness = Brightness::dark}));
    EXPECT_EQ(badge.colors(), keyBadgeColors("Em", Brightness::dark, false));
    theme.set(AppTheme::theme({.brightness = Brightness::dark, .ink = true}));
    EXPECT_EQ(badge.colors(), keyBadgeColors("Em", Brightness::dark, true));
    EXPECT_NE(keyBadgeColors("Em", Brightness::dark, true), keyBadgeColors("Em", Brightness::dark, false));
}

}  // namespace
}  // namespace bramet
