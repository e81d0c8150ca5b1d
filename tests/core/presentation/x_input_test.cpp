// The test helpers that press, type and drag through the X server: GTK's own
// hit-testing must pick the target, so a widget hidden under another gets
// nothing, as for a person.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include "support/gtk_test_support.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

class XInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gtkReady) GTEST_SKIP() << "no display";
        window.set_default_size(400, 300);
        window.add(overlay);
        button.set_label("Press");
        box.pack_start(button, false, false);
        box.pack_start(entry, false, false);
        overlay.add(box);
        window.show_all();
    }

    // Before the widgets: a test run alone is the first to touch GTK.
    const bool gtkReady = initGtkForTest();
    Gtk::Window window;
    Gtk::Overlay overlay;
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL};
    Gtk::Button button;
    Gtk::Entry entry;
};

TEST_F(XInputTest, AClickReachesTheButtonUnderThePointer) {
    int clicks = 0;
    button.signal_clicked().connect([&] { ++clicks; });
    ASSERT_TRUE(clickAt(button));
    EXPECT_EQ(clicks, 1);
}

TEST_F(XInputTest, AClickOnAButtonCoveredByAnInputTakingLayerNeverReachesIt) {
    int clicks = 0, swallowed = 0;
    button.signal_clicked().connect([&] { ++clicks; });
    Gtk::EventBox cover;
    cover.set_visible_window(false);
    cover.signal_button_press_event().connect([&](GdkEventButton*) {
        ++swallowed;
        return true;
    });
    overlay.add_overlay(cover);
    cover.show();
    ASSERT_TRUE(clickAt(button));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(swallowed, 1);
}

TEST_F(XInputTest, KeysTypedAfterAClickLandInTheFocusedEntry) {
    focusWindowOf(entry);
    ASSERT_TRUE(clickAt(entry));
    typeText("Añ b");
    pressKey(GDK_KEY_a, GDK_CONTROL_MASK);  // select all
    typeText("Sí");
    EXPECT_EQ(entry.get_text(), "Sí");
}

TEST_F(XInputTest, AnUnmappedWidgetCannotBeClicked) {
    button.hide();
    EXPECT_NONFATAL_FAILURE(clickAt(button), "not on the screen");
}

}  // namespace
}  // namespace bramet::test
