// The button that resets everything wears the theme's error colour, light
// and dark, not the primary colour of the sheet's other filled buttons; the
// sheet is opened with a click through the X server and nothing is reset.

#include "support/settings_test_fixture.hpp"

#include "core/theme/theme_providers.hpp"
#include "support/x_input.hpp"

namespace bramet::settings_test {
namespace {

class FactoryResetColourRootTest : public SettingsScreensTest {
protected:
    void press(Gtk::Widget& widget) {
        bringIntoView(widget);
        ASSERT_TRUE(test::clickAt(widget));
        test::flushInput();
        settle();
    }
    void pressRow(const std::string& key) {
        ASSERT_TRUE(waitFor([&] {
            auto* tile = has(key) ? findNamed<Gtk::Button>(named<GroupedTile>(key), "tile") : nullptr;
            return tile && tile->get_mapped() && tile->get_allocated_width() > 1;
        })) << key;
        press(*findNamed<Gtk::Button>(named<GroupedTile>(key), "tile"));
    }
    static int distance(std::uint32_t rgb, color::Argb argb) {
        return std::abs(static_cast<int>((rgb >> 16) & 0xFF) - static_cast<int>(color::redFromArgb(argb))) +
               std::abs(static_cast<int>((rgb >> 8) & 0xFF) - static_cast<int>(color::greenFromArgb(argb))) +
               std::abs(static_cast<int>(rgb & 0xFF) - static_cast<int>(color::blueFromArgb(argb)));
    }
};

TEST_F(FactoryResetColourRootTest, TheResetButtonWearsTheErrorColourLightAndDark) {
    start();
    press(named<Gtk::Button>("home_settings"));
    pressRow("settings-backup");
    ASSERT_TRUE(waitFor([&] { return router().location() == "/settings/backup"; }));
    for (AppThemeMode mode : {AppThemeMode::light, AppThemeMode::dark}) {
        settings().updateThemeMode(mode);
        ASSERT_TRUE(waitFor([&] { return scope().get(themeDataProvider).get()->isDark() == (mode == AppThemeMode::dark); }));
        pressRow("backup-factory-reset");
        ASSERT_TRUE(waitFor([&] { return has("factory_reset_confirm"); }));
        auto& confirm = named<Gtk::Button>("factory_reset_confirm");
        EXPECT_TRUE(confirm.get_style_context()->has_class("destructive-action"));
        const auto& theme = *scope().get(themeDataProvider).get();
        // By the pill's start, clear of its rounded end and of the label.
        ASSERT_TRUE(waitFor([&] { return distance(colourAt(confirm, 0.1, 0.5), theme[color::ColorRole::error]) < 12; }))
            << std::hex << colourAt(confirm, 0.1, 0.5) << " against " << theme[color::ColorRole::error];
        shoot(mode == AppThemeMode::dark ? "factory_reset_sheet_en_dark" : "factory_reset_sheet_en_light");
        press(named<Gtk::Button>("factory_reset_cancel"));
        ASSERT_TRUE(waitFor([&] { return !scope().get(sheetHostProvider).hasOpenSheet(); }));
    }
}

}  // namespace
}  // namespace bramet::settings_test
