/*
 * Tests the playback seek strip at two levels: the pure arithmetic and painting helpers are called
 * directly, then a real strip in a GTK window is driven with synthetic pointer and key input. In
 * the widget tests, input on the strip passes through the playback clock to a seek handler that
 * records the requested position and returns a task left pending. Each test completes that task
 * itself, so it can inspect the strip both during a seek and after it.
 */
#include "features/listening/presentation/video_edge_seek_bar.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "features/listening/presentation/playback_controls_math.hpp"
#include "l10n/app_messages.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

// Time never advances here, so clock positions can be compared exactly, with no playback drift
// between an action and its check.
class FixedSeekTime final : public MonotonicTime {
public:
    PlaybackDuration now() const override { return 5s; }
};

TEST(PlaybackControlsMathTest, RatesTimesAndPositions) {
    struct Rate {
        double rate, next;
        const char* label;
    };
    // The first three rows form the cycle 1, 0.75, 0.5 and back to 1; rates outside it, such as
    // 1.25 and 2, return to 1.
    for (const Rate& r : {Rate{1.0, 0.75, "1×"}, Rate{0.75, 0.5, "0.75"}, Rate{0.5, 1.0, "0.5"},
                          Rate{1.25, 1.0, "1.25"}, Rate{2.0, 1.0, "2"}}) {
        EXPECT_EQ(nextPlaybackRate(r.rate), r.next) << r.rate;
        EXPECT_EQ(playbackRateLabel(r.rate), r.label) << r.rate;
    }
    struct Time {
        PlaybackDuration at;
        const char* text;
    };
    // Fractions are cut, not rounded: 3599.9 s stays at 59:59 instead of becoming 1:00:00.
    // Negative times show as zero.
    for (const Time& t : {Time{3599900ms, "59:59"}, Time{3600s, "1:00:00"}, Time{-3s, "0:00"}, Time{185s, "3:05"}}) {
        EXPECT_EQ(formatPlaybackTime(t.at), t.text) << t.text;
    }
    struct At {
        double x, width;
        PlaybackDuration position;
    };
    // Positions scale with x and clamp at both ends: 120 of 240 px is half of 185 s, 92.5 s. A
    // zero width yields 0 rather than a division by zero.
    for (const At& a : {At{-30, 240, 0ms}, At{300, 240, 185s}, At{120, 240, 92500ms}, At{10, 0, 0ms}}) {
        EXPECT_EQ(seekPositionAt(a.x, a.width, 185s), a.position) << a.x << "/" << a.width;
    }
    EXPECT_EQ(clampSeekTarget(-4s, 185s), 0s);
    EXPECT_EQ(clampSeekTarget(190s, 185s), 185s);
    // With no known duration there is no upper bound, so 190 s passes through.
    EXPECT_EQ(clampSeekTarget(190s, std::nullopt), 190s);
}

TEST(PlaybackControlsMathTest, TheKnobStaysInsideTheStrip) {
    for (double progress : {0.0, 1.0}) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 24);
        cairo_t* cr = cairo_create(surface);
        paintEdgeLine(cr, 240, 24, progress, true, 0.2, 0.4, 0.8);
        cairo_destroy(cr);
        // Cairo may hold pending drawing, so the surface must be flushed before its pixels are
        // read directly.
        cairo_surface_flush(surface);
        const auto* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // Above the track, 7 px in from the end: only a knob kept inside the strip reaches it.
        const int y = 16;
        const int x = progress == 0 ? 7 : 233;
        // Pixels are four bytes wide, and on a little-endian machine alpha is the byte at offset
        // 3; 255 means fully opaque.
        EXPECT_EQ(data[y * stride + x * 4 + 3], 255) << progress;
        cairo_surface_destroy(surface);
    }
}

struct Panel {
    Panel() : messages("it"), clock(time), bar(clock, messages.current()) {
        box.pack_end(bar, Gtk::PACK_SHRINK);
        // The 240 px width matches the x values the drag test uses to work out its expected
        // positions.
        window.set_size_request(240, 135);
        window.add(box);
        window.show_all();
        test::settle();
        // The lambda captures this, so a Panel must stay at one address while the handler can be
        // called.
        handler = std::make_shared<const std::function<Task<void>(PlaybackDuration)>>([this](PlaybackDuration to) {
            asked.push_back(to);
            return player.task();
        });
        clock.attachSeek(handler);
    }
    // Completes the pending seek, then installs a fresh completer so that the next request gets
    // its own unfinished task.
    void finishSeek() {
        player.complete();
        player = Completer<void>();
    }

    // Members are built in declaration order, so messages and time must precede the clock and bar
    // that are constructed from them.
    AppMessages messages;
    FixedSeekTime time;
    PlaybackClock clock;
    VideoEdgeSeekBar bar;
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL};
    // A window of the X server's, so that keys typed reach the focused strip.
    Gtk::Window window;
    PlaybackClock::SeekHandler handler;
    Completer<void> player;
    std::vector<PlaybackDuration> asked;
};

TEST(VideoEdgeSeekBarTest, DragsPinAtTheEndsAndSeekOnRelease) {
    BRAMET_REQUIRE_GTK();
    Panel p;
    EXPECT_EQ(p.bar.get_accessible()->get_name(), "Posizione nel brano");
    // Without a duration the strip ignores a tap.
    test::click(p.bar, 100, 12);
    EXPECT_TRUE(p.asked.empty());

    p.clock.update({.position = 30s, .duration = 185s});
    test::sendButton(p.bar, GDK_BUTTON_PRESS, 120, 12, 1, 100);
    test::sendDragMotion(p.bar, 400, 12, 120);  // far past the right end
    EXPECT_EQ(p.bar.dragPosition(), 185s);
    EXPECT_TRUE(p.bar.active());
    test::sendDragMotion(p.bar, -50, 12, 140);  // and past the left one
    EXPECT_EQ(p.bar.dragPosition(), 0s);
    EXPECT_TRUE(p.asked.empty()) << "nothing reaches the player while dragging";
    test::sendDragMotion(p.bar, 60, 12, 160);
    test::sendButton(p.bar, GDK_BUTTON_RELEASE, 60, 12, 1, 180);
    test::settle();
    // Only the release position is requested: 60 of 240 px is a quarter of 185 s, 46.25 s.
    ASSERT_EQ(p.asked, std::vector<PlaybackDuration>{46250ms});
    // The line keeps the target until the player has sought.
    EXPECT_EQ(p.bar.shownPosition(), 46250ms);
    EXPECT_EQ(p.bar.valueText(), "0:46 / 3:05");
    p.finishSeek();
    EXPECT_EQ(p.bar.dragPosition(), std::nullopt);
    EXPECT_EQ(p.clock.position(), 46250ms);
}

TEST(VideoEdgeSeekBarTest, KeysSeekTenSecondsWithinTheRecording) {
    BRAMET_REQUIRE_GTK();
    Panel p;
    p.clock.update({.position = 180s, .duration = 185s});
    p.bar.grab_focus();
    test::focusWindowOf(p.bar);
    struct Step {
        guint key;
        PlaybackDuration target;
    };
    // Each step starts from the previous target: 180 + 10 clamps to 185, Left gives 175, Home
    // gives 0, Left stays at 0, and End returns to 185.
    for (const Step& s : {Step{GDK_KEY_Right, 185s}, Step{GDK_KEY_Left, 175s}, Step{GDK_KEY_Home, 0s},
                          Step{GDK_KEY_Left, 0s}, Step{GDK_KEY_End, 185s}}) {
        test::pressKey(s.key);
        ASSERT_FALSE(p.asked.empty());
        EXPECT_EQ(p.asked.back(), s.target) << s.key;
        p.finishSeek();
    }
    // Only the position is given, yet the text checked below still shows 3:05, so the earlier
    // duration must survive this update. Left from 4 s would be -6 s and clamps to 0.
    p.clock.update({.position = 4s});
    test::pressKey(GDK_KEY_Left);
    EXPECT_EQ(p.asked.back(), 0s);
    EXPECT_EQ(p.bar.valueText(), "0:00 / 3:05");
}

}  // namespace
}  // namespace bramet
