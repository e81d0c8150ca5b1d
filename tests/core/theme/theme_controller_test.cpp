/*
 * Checks that ThemeController turns appearance inputs into the colours GTK really draws with. A
 * test applies inputs, then looks up a named colour through a label's style context and compares
 * it with the controller's own ThemeData. The screen and its Gtk::Settings are shared by the whole
 * process, so the tests also cover how often the dark flag is written and which of two controllers
 * wins. The last test checks that the shipped fonts can be found by name.
 */
#include "core/theme/theme_controller.hpp"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include "core/theme/app_fonts.hpp"
#include "core/utils/asset_bundle.hpp"

namespace bramet {
namespace {

class ThemeControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Unlike gtk_init, this reports a missing display instead of ending the process.
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        // No Gtk::Main is created here, so the gtkmm wrappers have to be set up by hand before
        // widgets are used.
        Gtk::Main::init_gtkmm_internals();
    }
};

// A name that the CSS does not define fails the test without stopping it, and the untouched RGBA
// is returned.
Gdk::RGBA lookup(Gtk::Widget& widget, const char* name) {
    Gdk::RGBA rgba;
    EXPECT_TRUE(widget.get_style_context()->lookup_color(name, rgba)) << name;
    return rgba;
}

TEST_F(ThemeControllerTest, NamedColoursFollowEverySwitch) {
    ThemeController controller(Gdk::Screen::get_default());
    Gtk::Window window;
    Gtk::Label label("x");
    window.add(label);

    AppearanceInputs inputs;
    inputs.mode = AppThemeMode::light;
    controller.apply(inputs);
    const auto light = controller.themeData().get();
    EXPECT_FALSE(light->isDark());
    Gdk::RGBA surface = lookup(label, "surface");
    // GTK gives 16 bits per channel, and the shift brings them back to 8: 0xFB is held as 0xFBFB
    // and becomes 0xFB again.
    EXPECT_EQ(surface.get_red_u() >> 8, color::redFromArgb((*light)[color::ColorRole::surface]));

    int changes = 0;
    // Connected after the first apply, so only the later ones are counted.
    controller.themeData().signalChanged().connect([&](const auto&) { ++changes; });
    inputs.mode = AppThemeMode::dark;
    controller.apply(inputs);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(controller.themeData().get()->isDark());
    EXPECT_TRUE(Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme().get_value());
    surface = lookup(label, "surface");
    EXPECT_EQ(surface.get_red_u() >> 8,
              color::redFromArgb((*controller.themeData().get())[color::ColorRole::surface]));

    controller.apply(inputs);  // same inputs: nothing happens
    EXPECT_EQ(changes, 1);
}

// GTK parses its whole theme again at every write of its dark flag, even
// one that keeps the value: only a switch between light and dark writes it.
TEST_F(ThemeControllerTest, DarkFlagIsWrittenOnlyWhenLightAndDarkSwitch) {
    auto settings = Gtk::Settings::get_default();
    // Another test in the process may have left the flag on. It is reset before the counter is
    // connected, so this write is not counted.
    settings->property_gtk_application_prefer_dark_theme() = false;
    int writes = 0;
    auto counting = settings->property_gtk_application_prefer_dark_theme().signal_changed().connect([&] { ++writes; });
    ThemeController controller(Gdk::Screen::get_default());

    struct Step {
        AppThemeMode mode;
        AppColorPalette palette;
        // The running total since the start, not the writes of this step alone.
        int writesAfter;
    };
    const Step steps[] = {
        {AppThemeMode::light, AppColorPalette::bramet, 0},  // the first look, light as GTK starts
        {AppThemeMode::light, AppColorPalette::sage, 0},    // another light look
        {AppThemeMode::dark, AppColorPalette::sage, 1},
        {AppThemeMode::dark, AppColorPalette::bramet, 1},  // another dark look
        {AppThemeMode::light, AppColorPalette::bramet, 2},
    };
    for (const Step& step : steps) {
        AppearanceInputs inputs;
        inputs.mode = step.mode;
        inputs.palette = step.palette;
        controller.apply(inputs);
        EXPECT_EQ(writes, step.writesAfter) << "after " << (step.mode == AppThemeMode::dark ? "dark" : "light");
        EXPECT_EQ(settings->property_gtk_application_prefer_dark_theme().get_value(), step.mode == AppThemeMode::dark);
    }
    // The settings object outlives this test, while the handler refers to a local counter, so it
    // must be cut off before the function returns.
    counting.disconnect();
}

// Two apps in one process (two libraries side by side) share the screen: the
// theme drawn is the one chosen last, and the one left when the other goes.
TEST_F(ThemeControllerTest, OfTwoControllersOnOneScreenTheLastChosenThemeIsDrawn) {
    Gtk::Window window;
    Gtk::Label label("x");
    window.add(label);
    auto surfaceRed = [&] { return lookup(label, "surface").get_red_u() >> 8; };
    auto redOf = [](ThemeController& c) { return color::redFromArgb((*c.themeData().get())[color::ColorRole::surface]); };

    AppearanceInputs dark;
    dark.mode = AppThemeMode::dark;
    AppearanceInputs light;
    light.mode = AppThemeMode::light;
    ThemeController first(Gdk::Screen::get_default());
    first.apply(light);
    // Held by pointer so that it can be destroyed in the middle of the test.
    auto second = std::make_unique<ThemeController>(Gdk::Screen::get_default());
    second->apply(light);
    // If light and dark had the same red, the comparisons below would pass whichever theme was
    // drawn.
    ASSERT_NE(redOf(first), color::redFromArgb((*AppTheme::theme(selectThemes(dark).active()))[color::ColorRole::surface]));

    first.apply(dark);  // chosen after the second app started
    EXPECT_EQ(surfaceRed(), redOf(first)) << "the first app's dark theme is drawn";
    // The second controller is already light, and applying the same inputs again does nothing, so
    // it goes through dark to make light a new choice.
    second->apply(dark);
    second->apply(light);
    EXPECT_EQ(surfaceRed(), redOf(*second)) << "then the second's light one";
    // Destroying a controller must take its theme off the screen and leave the other's in place.
    second.reset();
    EXPECT_EQ(surfaceRed(), redOf(first)) << "the first's again once the second has gone";
}

TEST_F(ThemeControllerTest, ShippedFontsAreFound) {
    const auto dir = FileAssetBundle().assetsDir() / "fonts";
    // The lookup below depends on the fonts being registered, so a failure ends the test here.
    ASSERT_TRUE(registerAppFonts(dir));
    Gtk::Label label;
    auto layout = label.create_pango_layout("Aa");
    Pango::FontDescription description("AtkinsonHyperlegibleNext 14");
    auto font = label.get_pango_context()->load_font(description);
    ASSERT_TRUE(font);
    // Pango falls back to another font when a family is unknown, so getting a font proves little;
    // its family name shows that the shipped one was found, although it was asked for without
    // spaces.
    EXPECT_EQ(font->describe().get_family(), "Atkinson Hyperlegible Next");
    // A folder that does not exist is reported as false, not thrown.
    EXPECT_FALSE(registerAppFonts(dir / "missing"));
}

}  // namespace
}  // namespace bramet
