// A click sent through the X server waits for its target as a person does:
// a panel still sliding in is clicked where it comes to rest, and a layer
// over the target that is going away is let go first.

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "support/gtk_test_support.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

// An overlay whose one layer rises from below the window to its top over
// `riseUs` of frame time, as the app's sheets do.
class SettleRisingOverlay : public Gtk::Overlay {
public:
    explicit SettleRisingOverlay(gint64 riseUs) : _riseUs(riseUs) {}
    void rise(Gtk::Widget& layer) {
        _layer = &layer;
        _start = 0;
        add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
            const gint64 now = clock->get_frame_time();
            if (_start == 0) _start = now;
            _progress = std::min(1.0, static_cast<double>(now - _start) / static_cast<double>(_riseUs));
            queue_allocate();
            return _progress < 1.0;
        });
    }

protected:
    bool on_get_child_position(Gtk::Widget* widget, Gdk::Rectangle& allocation) override {
        if (widget != _layer) return Gtk::Overlay::on_get_child_position(widget, allocation);
        const int height = get_allocated_height();
        const int y = static_cast<int>(height - height * _progress);
        allocation = Gdk::Rectangle(0, y, get_allocated_width(), 60);
        return true;
    }

private:
    gint64 _riseUs;
    Gtk::Widget* _layer = nullptr;
    gint64 _start = 0;
    double _progress = 0;
};

class XInputSettleTest : public ::testing::Test {
protected:
    // Built after GTK is up: a window needs the display.
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "no display";
        window = std::make_unique<Gtk::Window>();
        overlay = Gtk::make_managed<SettleRisingOverlay>(400'000);
        base = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        under = Gtk::make_managed<Gtk::Button>("Under");
        window->set_default_size(400, 300);
        window->add(*overlay);
        overlay->add(*base);
        base->pack_start(*under, false, false);
        window->show_all();
    }
    void TearDown() override { window.reset(); }

    std::unique_ptr<Gtk::Window> window;
    SettleRisingOverlay* overlay = nullptr;
    Gtk::Box* base = nullptr;
    Gtk::Button* under = nullptr;
};

TEST_F(XInputSettleTest, AButtonStillRisingIsClickedWhereItComesToRest) {
    auto* rising = Gtk::make_managed<Gtk::Button>("Rising");
    int risingClicks = 0, underClicks = 0;
    rising->signal_clicked().connect([&] { ++risingClicks; });
    under->signal_clicked().connect([&] { ++underClicks; });
    overlay->add_overlay(*rising);
    rising->show();
    overlay->rise(*rising);
    // Asked at once: the button is still near the bottom and moving up.
    ASSERT_TRUE(clickAt(*rising));
    EXPECT_EQ(risingClicks, 1);
    EXPECT_EQ(underClicks, 0);
}

TEST_F(XInputSettleTest, ALayerOverTheButtonThatGoesAwayIsLetGoFirst) {
    int clicks = 0, swallowed = 0;
    under->signal_clicked().connect([&] { ++clicks; });
    auto* cover = Gtk::make_managed<Gtk::EventBox>();
    cover->set_visible_window(false);
    cover->signal_button_press_event().connect([&](GdkEventButton*) {
        ++swallowed;
        return true;
    });
    overlay->add_overlay(*cover);
    cover->show();
    // A scrim fading out is taken away a moment later.
    Glib::signal_timeout().connect_once([this, cover] { static_cast<Gtk::Container*>(overlay)->remove(*cover); }, 300);
    ASSERT_TRUE(clickAt(*under));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(swallowed, 0);
}

TEST_F(XInputSettleTest, AButtonDestroyedWhileItRisesFailsTheClickInsteadOfCrashing) {
    auto* rising = Gtk::make_managed<Gtk::Button>("Rising");
    overlay->add_overlay(*rising);
    rising->show();
    overlay->rise(*rising);
    // The page is rebuilt while the click waits: gtkmm deletes the old button.
    Glib::signal_timeout().connect_once([rising] { delete rising; }, 100);
    EXPECT_FALSE(settles(*rising));
}

TEST_F(XInputSettleTest, AClickOnAButtonDestroyedWhileItRisesIsAFailureNotACrash) {
    auto* rising = Gtk::make_managed<Gtk::Button>("Rising");
    overlay->add_overlay(*rising);
    rising->show();
    overlay->rise(*rising);
    Glib::signal_timeout().connect_once([rising] { delete rising; }, 100);
    bool clicked = true;
    EXPECT_NONFATAL_FAILURE(clicked = clickAt(*rising), "destroyed");
    EXPECT_FALSE(clicked);
}

}  // namespace
}  // namespace bramet::test
