/*
 * Presses a StageIconButton with sent button events and moves a fake clock between press and
 * release, which decides whether the press counts as a tap or a hold. A second test lays out a
 * PowerUpHintBubble in a narrow window and checks by its size that the text wraps.
 */
#include "core/presentation/widgets/stage_icon_button.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "support/fake_timer_source.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

TEST(StageIconButtonTest, HoldOf300MsIsALongPressNotATap) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        std::chrono::milliseconds held;
        int taps, longPresses;
    };
    // 299 and 300 ms stand on either side of the limit: at exactly 300 ms the press is already a
    // hold, and a hold gives no tap on release.
    const Case cases[] = {
        {"quick click", 100ms, 1, 0},
        {"just short of the hold", 299ms, 1, 0},
        {"held 300 ms", 300ms, 0, 1},
        {"held long", 2000ms, 0, 1},
    };
    for (const auto& c : cases) {
        // Declared before the window, so the timer source outlives the managed button that was
        // given it.
        test::FakeTimerSource timers;
        int taps = 0, longPresses = 0;
        Gtk::Window window;
        auto* button = Gtk::make_managed<StageIconButton>(
            timers, StageIconButton::Parts{.iconName = "audio-headphones-symbolic",
                                           .tooltip = "Listen",
                                           .onTap = [&] { ++taps; },
                                           .onLongPress = [&] { ++longPresses; }});
        window.add(*button);
        window.show_all();
        test::settle();
        test::sendButton(*button, GDK_BUTTON_PRESS, 5, 5, 1, 100);
        // Time passes while the button is still down, so a hold is reached before the release is
        // sent.
        timers.advance(c.held);
        // The event's own time moves with the fake clock: a press at 100 held for 299 ms is
        // released at 399.
        test::sendButton(*button, GDK_BUTTON_RELEASE, 5, 5, 1, 100 + static_cast<guint32>(c.held.count()));
        EXPECT_EQ(taps, c.taps) << c.name;
        EXPECT_EQ(longPresses, c.longPresses) << c.name;
        EXPECT_EQ(button->hapticCount(), c.longPresses) << c.name << ": a light haptic with each hold";
    }
}

TEST(PowerUpHintBubbleTest, LongTextWrapsInsteadOfOverflowing) {
    BRAMET_REQUIRE_GTK();
    PowerUpHintBubble bubble("Hold for settings: tempo, transposition, font size and every other reading option");
    Gtk::Window window;
    window.set_default_size(300, 200);
    window.add(bubble);
    window.show_all();
    test::settle();
    // A minimum width above 300 would push the window wider than its default size, so this fails
    // if the text refuses to wrap.
    EXPECT_LE(bubble.get_allocated_width(), 300);
    EXPECT_GT(bubble.get_allocated_height(), 40) << "the text took more than one line";
}

}  // namespace
}  // namespace bramet
