// The Covers switch's subtitle says what the switch does now: covers shown
// while it is on, hidden while it is off, in each language, after a toggle
// by a click through the X server.

#include "support/settings_test_fixture.hpp"

#include <gtkmm/switch.h>

#include "l10n/app_messages_provider.hpp"
#include "support/x_input.hpp"

namespace bramet::settings_test {
namespace {

// Drives the app with pointer clicks: pressRow waits for a settings row to be laid out, then hands
// its tile to press, which also serves the home button and the switch.
class CoversSwitchSubtitleRootTest : public SettingsScreensTest {
protected:
    // The widget has to be in view before the click is aimed at it, and settling last lets the
    // click take effect before the caller checks anything.
    void press(Gtk::Widget& widget) {
        bringIntoView(widget);
        ASSERT_TRUE(test::clickAt(widget));
        test::flushInput();
        settle();
    }
    // GTK reports a width of 1 for a widget that has not been laid out yet, so the wait asks for a
    // mapped tile wider than that.
    void pressRow(const std::string& key) {
        ASSERT_TRUE(waitFor([&] {
            auto* tile = has(key) ? findNamed<Gtk::Button>(named<GroupedTile>(key), "tile") : nullptr;
            return tile && tile->get_mapped() && tile->get_allocated_width() > 1;
        })) << key;
        press(*findNamed<Gtk::Button>(named<GroupedTile>(key), "tile"));
    }
};

TEST_F(CoversSwitchSubtitleRootTest, TheSubtitleDescribesTheCurrentStateAfterEachToggle) {
    start();
    settings().updateShowCovers(true);
    press(named<Gtk::Button>("home_settings"));
    pressRow("settings-general");
    ASSERT_TRUE(has("settings_covers"));
    struct Case {
        const char* locale;
        bool on;
        const char* subtitle;
    };
    // Covers start on, so the first case needs no click and each of the other five needs one: on,
    // off, on, off, on, off. The last leaves Italian with covers off, the state the picture is
    // named after.
    const Case cases[] = {
        {"en", true, "Shown in the list and in the song"},
        {"en", false, "Hidden in the list and in the song"},
        {"es", true, "Aparecen en la lista y en la canción"},
        {"es", false, "No aparecen ni en la lista ni en la canción"},
        {"it", true, "Compaiono nella lista e nel brano"},
        {"it", false, "Non compaiono né nella lista né nel brano"},
    };
    for (const Case& c : cases) {
        scope().get(appMessagesProvider).setLocale(c.locale);
        settle();
        // A click flips the switch rather than setting it, so it is pressed only when it differs
        // from the case.
        if (named<Gtk::Switch>("settings_covers_switch").get_active() != c.on) {
            press(named<Gtk::Switch>("settings_covers_switch"));
        }
        ASSERT_TRUE(waitFor([&] { return settings().state().get().value()->showCovers == c.on; })) << c.locale;
        ASSERT_TRUE(waitFor([&] { return named<Gtk::Switch>("settings_covers_switch").get_active() == c.on; }));
        EXPECT_EQ(rowText("settings_covers", "tile_subtitle"), c.subtitle) << c.locale << (c.on ? " on" : " off");
    }
    shoot("covers_switch_off_it_light");
}

}  // namespace
}  // namespace bramet::settings_test
