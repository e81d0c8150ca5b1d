// The keyboard's desktop side: the device of the last key press, named so
// that a pedal that types is told apart from the computer's keyboard.
// The key events are made here, with the source device the answer must name
// (or none), which no key sent through the X server could choose.

#include "plugins/keyboard/keyboard_plugin.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "plugin_test_support.hpp"

namespace bramet::plugins {
namespace {

using engine::MethodResponse;

TEST(KeyboardPlugin, ADeviceIsNamedByItsIdsElseByItsName) {
    struct Case {
        const char* name;
        const char* vendor;
        const char* product;
        nlohmann::json expected;
    };
    const Case cases[] = {
        {"PageFlip Firefly", "1a86", "e026", {{"id", "gdk:1a86:e026"}, {"name", "PageFlip Firefly"}}},
        {"AT Translated Set 2 keyboard", nullptr, nullptr,
         {{"id", "gdk:AT Translated Set 2 keyboard"}, {"name", "AT Translated Set 2 keyboard"}}},
        {"Half known", "1a86", nullptr, {{"id", "gdk:Half known"}, {"name", "Half known"}}},
        {"Empty ids", "", "", {{"id", "gdk:Empty ids"}, {"name", "Empty ids"}}},
        {nullptr, "046d", "c31c", {{"id", "gdk:046d:c31c"}, {"name", ""}}},
        {nullptr, nullptr, nullptr, nullptr},
        {"", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyDeviceAnswer(c.name, c.vendor, c.product), c.expected) << (c.name ? c.name : "(no name)");
    }
}

// The X server's test keyboard (the one a program types with) and the
// seat's own keyboard are marked main: the app never asks whether they are
// pedals. Anything else may be a pedal.
TEST(KeyboardPlugin, TheSeatsKeyboardAndVirtualTestKeyboardsAreMain) {
    struct Case {
        const char* name;
        bool seatDevice;
        bool main;
    };
    const Case cases[] = {
        {"Virtual core XTEST keyboard", false, true},
        {"Virtual core keyboard", true, true},
        {"PageFlip Firefly", false, false},
        {"AT Translated Set 2 keyboard", false, false},
        {nullptr, false, false},
        {nullptr, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isMainKeyboard(c.name, c.seatDevice), c.main) << (c.name ? c.name : "(no name)");
    }
    EXPECT_EQ(keyDeviceAnswer("Virtual core XTEST keyboard", nullptr, nullptr, true),
              (nlohmann::json{{"id", "gdk:Virtual core XTEST keyboard"}, {"name", "Virtual core XTEST keyboard"},
                              {"main", true}}));
}

TEST(KeyboardPlugin, AnswersWithTheDeviceOfTheLastKeyPress) {
    if (!test::initDisplay()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    engine::PluginRegistry registry;
    keyboardPluginRegisterWithRegistrar(*registry.registrarForPlugin(kKeyboardPluginName));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(window);
    // GTK hands key events only to a window on screen.
    ASSERT_TRUE(test::runUntil([&] { return gdk_window_is_viewable(gtk_widget_get_window(window)); }));
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GList* keyboards = gdk_seat_get_slaves(seat, GDK_SEAT_CAPABILITY_KEYBOARD);
    ASSERT_NE(keyboards, nullptr) << "the display has no keyboard device";
    GdkDevice* source = GDK_DEVICE(keyboards->data);

    // A press as GDK delivers it: from the seat's keyboard, sent by one of its devices.
    GdkEvent* press = gdk_event_new(GDK_KEY_PRESS);
    press->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    press->key.keyval = GDK_KEY_b;
    gdk_event_set_device(press, gdk_seat_get_keyboard(seat));
    gdk_event_set_source_device(press, source);
    gtk_widget_event(window, press);
    gdk_event_free(press);
    MethodResponse answer = test::callAndWait(registry, kKeyboardPluginChannel, {"lastKeyDevice", nullptr});
    ASSERT_TRUE(answer.isSuccess());
    EXPECT_EQ(answer.value, keyDeviceAnswer(gdk_device_get_name(source), gdk_device_get_vendor_id(source),
                                            gdk_device_get_product_id(source),
                                            isMainKeyboard(gdk_device_get_name(source), false)));
    EXPECT_TRUE(answer.value["id"].get<std::string>().starts_with("gdk:")) << answer.value.dump();

    // A key made up by a program carries no device: the next answer says so.
    GdkEvent made{};
    made.key.type = GDK_KEY_PRESS;
    made.key.window = gtk_widget_get_window(window);
    made.key.keyval = GDK_KEY_c;
    gtk_widget_event(window, &made);
    answer = test::callAndWait(registry, kKeyboardPluginChannel, {"lastKeyDevice", nullptr});
    ASSERT_TRUE(answer.isSuccess());
    EXPECT_TRUE(answer.value.is_null()) << answer.value.dump();

    // The other two questions are a phone's: not answered here.
    for (const char* method : {"hasHardKeyboard", "openKeyboardSettings"}) {
        EXPECT_EQ(test::callAndWait(registry, kKeyboardPluginChannel, {method, nullptr}).kind,
                  MethodResponse::Kind::notImplemented)
            << method;
    }
    g_list_free(keyboards);
    gtk_widget_destroy(window);
}

}  // namespace
}  // namespace bramet::plugins
