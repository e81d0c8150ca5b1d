/*
 * Checks the player's control bar and its seek bar as real GTK widgets. The control bar is built
 * from plain values and callbacks, shown in a window and clicked, with counters telling which
 * callbacks ran. The seek bar is tied to a clock in both directions: clock updates change its
 * label and slider, and a slider move goes through the clock to the attached seek handler.
 */
#include "features/listening/presentation/player_controls.hpp"

#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <gtkmm/scale.h>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "l10n/app_messages.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

// Time never moves, so the clock's estimate stays at the last position given and the labels are
// exact.
class FixedTime final : public MonotonicTime {
public:
    PlaybackDuration now() const override { return 1s; }
};

// Left edge of `w` in the coordinates of `in`. Both must be realized in the same window, so call
// it after the window is shown.
int xOf(Gtk::Widget& w, Gtk::Widget& in) {
    int x = 0, y = 0;
    w.translate_coordinates(in, 0, 0, x, y);
    return x;
}

TEST(PlayerControlsBarTest, MirroredByTheSideAndOnlyCloseBeforeReady) {
    BRAMET_REQUIRE_GTK();
    AppMessages messages("es");
    struct Case {
        PanelSide side;
        bool ready, playing;
        double rate;
    };
    for (const Case& c : {Case{PanelSide::right, false, false, 1.0}, Case{PanelSide::left, true, true, 0.75}}) {
        int toggles = 0, closes = 0, rates = 0;
        PlayerControlsBar bar(messages.current(), {c.playing, c.rate, c.side, c.ready, [&] { ++toggles; }, [] {},
                                                   [&] { ++rates; }, [&] { ++closes; }});
        // Shown on the test's X server, so its buttons take real clicks.
        Gtk::Window window;
        window.set_size_request(240, 48);
        window.resize(240, 48);
        window.add(bar);
        window.show_all();
        test::settle();
        auto& toggle = *test::findByName(bar, "player_toggle");
        auto& close = *test::findByName(bar, "player_close");
        auto& rate = *test::findByName(bar, "playback_rate_chip");
        const bool right = c.side == PanelSide::right;
        // One comparison covers both sides: on the left the close button must not come before the
        // toggle, so false is expected.
        EXPECT_EQ(xOf(close, bar) < xOf(toggle, bar), right) << "close leads on the right side";
        EXPECT_EQ(toggle.get_sensitive(), c.ready);
        EXPECT_EQ(rate.get_sensitive(), c.ready);
        EXPECT_TRUE(close.get_sensitive());
        EXPECT_EQ(toggle.get_tooltip_text(), c.playing ? "Pausa" : "Reproducir");
        EXPECT_EQ(static_cast<Gtk::Label*>(static_cast<Gtk::Button&>(rate).get_child())->get_text(),
                  c.rate == 1.0 ? "1×" : "0.75");
        EXPECT_EQ(rate.get_style_context()->has_class("slowed"), c.rate != 1.0);
        // The callback only counts, so the bar is still there for the toggle click that follows.
        ASSERT_TRUE(test::clickAt(close));
        // Before the player is ready its toggle takes no click.
        ASSERT_TRUE(test::clickAt(toggle));
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(toggles, c.ready ? 1 : 0);
        // The window is destroyed before the bar, which was declared first, so the bar is taken
        // out while both exist.
        window.remove();
    }
}

TEST(PlaybackSeekBarTest, LabelSliderAndSeek) {
    BRAMET_REQUIRE_GTK();
    AppMessages messages("en");
    FixedTime time;
    PlaybackClock clock(time);
    std::vector<PlaybackDuration> asked;
    auto handler = std::make_shared<const std::function<Task<void>(PlaybackDuration)>>([&](PlaybackDuration to) {
        asked.push_back(to);
        return readyTask();
    });
    clock.attachSeek(handler);
    PlaybackSeekBar bar(clock, messages.current());
    clock.update({.position = 30s});
    EXPECT_EQ(bar.timeText(), "0:30") << "no duration: the position alone";
    EXPECT_FALSE(bar.slider().get_sensitive());
    // Without a duration the slider has no range, so it stays at 0 although the position is 30 s.
    EXPECT_EQ(bar.slider().get_value(), 0);

    clock.update({.duration = 185s});
    EXPECT_EQ(bar.timeText(), "0:30 / 3:05");
    EXPECT_TRUE(bar.slider().get_sensitive());
    // The slider counts in milliseconds: 185 s gives 185000, and the 30 s from the earlier update
    // gives 30000.
    EXPECT_EQ(bar.slider().get_adjustment()->get_upper(), 185000);
    EXPECT_EQ(bar.slider().get_value(), 30000);
    // A key move seeks at once, to whole milliseconds.
    gboolean handled = FALSE;
    // Emits the signal GTK sends when a person moves the slider. The value 60000.4 is rounded to
    // 60000 ms, so the handler is asked for exactly 60 s.
    g_signal_emit_by_name(bar.slider().gobj(), "change-value", GTK_SCROLL_STEP_FORWARD, 60000.4, &handled);
    EXPECT_EQ(asked, std::vector<PlaybackDuration>{60s});
    EXPECT_EQ(bar.timeText(), "1:00 / 3:05");
    EXPECT_EQ(clock.position(), 60s);
}

}  // namespace
}  // namespace bramet
