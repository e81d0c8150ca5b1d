/*
 * Checks how resolveMainAppLook turns the loading state of the settings, the desktop's appearance
 * inputs and the system's language list into one look. Each test builds its settings from the
 * defaults through settingsWith, so just the named fields differ, and then compares the parts of
 * the look that come out.
 */
#include "app/presentation/main_app_look.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

AppSettings settingsWith(AppSettings::Changes changes) { return AppSettings().copyWith(changes); }

TEST(MainAppLook, BeforeTheSettingsLoadTheAppFollowsTheSystem) {
    AppearanceInputs desktop;
    desktop.systemDark = true;
    desktop.systemContrast = 0.3;
    auto stored = settingsWith({.themeMode = AppThemeMode::light, .fontFamily = AppFontFamily::openDyslexic,
                                .colorPalette = AppColorPalette::rose});
    // Both states carry the stored settings along, and neither may let them through: light,
    // openDyslexic and rose lose to the defaults, while the desktop's dark flag and its 0.3
    // contrast pass unchanged.
    for (const auto& state : {AsyncValue<AppSettings>::loading(stored),
                              AsyncValue<AppSettings>::error("broken", stored)}) {
        auto look = resolveMainAppLook(state, desktop, {"es_ES.UTF-8"});
        EXPECT_EQ(look.appearance.mode, AppThemeMode::system);
        EXPECT_EQ(look.appearance.contrast, AppContrastMode::system);
        EXPECT_EQ(look.appearance.font, AppFontFamily::atkinsonHyperlegible);
        EXPECT_EQ(look.appearance.palette, AppColorPalette::bramet);
        EXPECT_TRUE(look.appearance.systemDark);
        EXPECT_EQ(look.appearance.systemContrast, 0.3);
        EXPECT_EQ(look.locale, "es");
    }
}

TEST(MainAppLook, TheSettingsChooseOverTheDesktop) {
    auto look = resolveMainAppLook(
        AsyncValue<AppSettings>::data(settingsWith({.themeMode = AppThemeMode::dark,
                                                    .contrastMode = AppContrastMode::medium,
                                                    .fontFamily = AppFontFamily::system,
                                                    .colorPalette = AppColorPalette::mono})),
        AppearanceInputs{}, {});
    EXPECT_EQ(look.appearance.mode, AppThemeMode::dark);
    EXPECT_EQ(look.appearance.contrast, AppContrastMode::medium);
    EXPECT_EQ(look.appearance.font, AppFontFamily::system);
    EXPECT_EQ(look.appearance.palette, AppColorPalette::mono);
}

TEST(MainAppLook, Languages) {
    struct Case {
        std::optional<std::string> stored;
        std::vector<std::string> system;
        std::string locale;
    };
    // A stored code wins over the system's list even when the app has no such language: "fr"
    // beside "es" gives "en", not "es". An empty stored code counts as none. Without a stored code
    // a later entry is still tried, so de_DE is passed over and it_IT.UTF-8 gives "it".
    const std::vector<Case> cases = {
        {std::string("it"), {"es"}, "it"},
        {std::string("fr"), {"es"}, "en"},  // a language the app does not speak: English
        {std::nullopt, {"de_DE", "it_IT.UTF-8"}, "it"},
        {std::nullopt, {"de_DE"}, "en"},
        {std::string(""), {"es"}, "es"},
    };
    for (const auto& c : cases) {
        auto look = resolveMainAppLook(AsyncValue<AppSettings>::data(settingsWith({.localeCode = c.stored})),
                                       AppearanceInputs{}, c.system);
        EXPECT_EQ(look.locale, c.locale) << c.stored.value_or("none");
    }
}

}  // namespace
}  // namespace bramet
