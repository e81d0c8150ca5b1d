/*
 * Checks when the window gets a header bar: X11 with a window manager not named exactly "GNOME
 * Shell" is the one case without it.
 */
#include "title_bar.hpp"

#include <gtest/gtest.h>

using namespace bramet::runner;

TEST(TitleBar, HeaderBarExceptOnX11UnderAnotherWindowManager) {
    struct Case {
        const char* name;
        DisplayServer server;
        const char* windowManager;
        bool headerBar;
    };
    // The name counts on X11 alone: "KWin" changes nothing on Wayland, while "gnome shell" on X11
    // fails by case.
    const Case cases[] = {
        {"Wayland", DisplayServer::other, "", true},
        {"Wayland, a name is ignored", DisplayServer::other, "KWin", true},
        {"no screen", DisplayServer::none, "", true},
        {"X11 under GNOME Shell", DisplayServer::x11, "GNOME Shell", true},
        {"X11 under another manager", DisplayServer::x11, "Xfwm4", false},
        {"X11 without a manager", DisplayServer::x11, "unknown", false},
        {"X11, name differs in case", DisplayServer::x11, "gnome shell", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(usesHeaderBar(c.server, c.windowManager), c.headerBar) << c.name;
    }
}
