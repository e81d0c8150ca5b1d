// Live mode's counter menu opened, scrolled and closed again and again on the
// real root, clicked through the X server, with every GTK critical fatal: a
// card the menu takes down must be gone with all it connected, so no scroll
// area left behind runs its scrollbar's handlers on a widget already freed.

#include <gtest/gtest.h>
#include <glib.h>
#include <gtkmm/adjustment.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/presentation/widgets/scrub_menu.hpp"
#include "features/setlists/presentation/views/live_root_fixture.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

using ShownLiveRoot = BasicLiveRoot<Gtk::Window>;

class LiveScrubMenuRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "no display";
        _fatalBefore = g_log_set_always_fatal(GLogLevelFlags(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
    }
    void TearDown() override { g_log_set_always_fatal(_fatalBefore); }

private:
    GLogLevelFlags _fatalBefore = GLogLevelFlags(G_LOG_FATAL_MASK);
};

// Runs the loop for a while of real time: a scrollbar fades by its own timers.
void liveScrubRunFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    pumpMainContextUntil(nullptr, [&] { return std::chrono::steady_clock::now() >= end; });
}

// A widget that clears its slot when it is finalized.
struct LiveScrubWatched {
    gpointer object = nullptr;
    std::string what;
};

TEST_F(LiveScrubMenuRootTest, EachOpeningOfTheCounterMenuScrollsACardOfItsOwnAndLeavesNothingBehind) {
    ShownLiveRoot r;
    r.setlist = r.lib.await<Setlist>([&](auto done) { r.store().createSetlist("Sunday", {}, done); }).uuid;
    // 16 rows of 60 px against a list of at most 0.55 x 860: the list scrolls.
    for (int i = 0; i < 16; ++i) {
        const std::string uuid = "scrub" + std::to_string(i);
        const std::string title = "Tune " + std::to_string(i + 1);
        r.addSong(uuid, title, "{title: " + title + "}\n[C]Line [G]one\n", "C");
        r.addItem(uuid);
    }
    r.preferences->flags[GestureCoachingOverlay::kLiveKey] = true;
    r.show(480, 860);
    auto& view = r.openLive();
    auto* counter = findNamedWidget<Gtk::Button>(view, "live_counter");
    ASSERT_NE(counter, nullptr);
    ScrubMenuAnchor& anchor = *view.counterAnchor();

    // Slots GObject clears: every menu box and card each opening showed.
    std::vector<std::unique_ptr<LiveScrubWatched>> watched;
    auto watch = [&](Gtk::Widget* widget, const std::string& what) {
        if (!widget) return;
        // A freed widget's address may come back for a new one: only the living count.
        for (const auto& w : watched) {
            if (w->object == widget->gobj()) return;
        }
        watched.push_back(std::make_unique<LiveScrubWatched>(LiveScrubWatched{widget->gobj(), what}));
        g_object_add_weak_pointer(G_OBJECT(widget->gobj()), &watched.back()->object);
    };
    auto watchOpenMenu = [&](int round) {
        if (Gtk::Widget* menu = anchor.menuWidget()) {
            watch(menu, "menu box of opening " + std::to_string(round));
            watch(findNamedWidget<Gtk::Widget>(*menu, "live_setlist_dropdown"),
                  "card of opening " + std::to_string(round));
        }
    };
    std::vector<Glib::RefPtr<Gtk::Adjustment>> adjustments;

    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("opening " + std::to_string(round + 1));
        ASSERT_TRUE(clickAt(*counter));
        Gtk::Widget* row = nullptr;
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            watchOpenMenu(round);
            auto* menu = anchor.menuWidget();
            row = menu ? findNamedWidget<Gtk::Widget>(*menu, "scrub_row_0") : nullptr;
            return row && row->get_mapped() && anchor.scrollAdjustment()->get_page_size() > 0;
        }, 10)) << "open " << anchor.isOpen() << " row " << (row != nullptr) << " mapped " << (row && row->get_mapped())
                << " page " << anchor.scrollAdjustment()->get_page_size() << " upper " << anchor.scrollAdjustment()->get_upper();
        // The first opening also rebuilds the open card (the one-time hint, the capos read).
        liveScrubRunFor(std::chrono::milliseconds(300));
        watchOpenMenu(round);

        auto scroll = anchor.scrollAdjustment();
        for (const auto& earlier : adjustments) EXPECT_NE(earlier.get(), scroll.get()) << "an adjustment shared";
        adjustments.push_back(scroll);
        const double before = scroll->get_value();
        ASSERT_TRUE(scrollAt(*anchor.menuWidget(), 6));
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return scroll->get_value() != before; }, 5))
            << "the wheel moved nothing from " << before;
        // Long enough for a scrollbar's fade after the wheel.
        liveScrubRunFor(std::chrono::milliseconds(700));
        if (round == 1) r.shoot("scrub_menu_scrolled_480x860_light");

        ASSERT_TRUE(clickAt(*counter));
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return !anchor.isOpen(); }));
        // Everything the menu showed so far is finalized once it is closed.
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            for (const auto& w : watched) {
                if (w->object) return false;
            }
            return true;
        }, 5)) << [&] {
            std::string alive;
            for (const auto& w : watched) {
                if (w->object) alive += " " + w->what;
            }
            return "still alive:" + alive;
        }();
        // Old adjustments may still move; no freed scroll area hears it.
        for (const auto& earlier : adjustments) earlier->changed();
        liveScrubRunFor(std::chrono::milliseconds(300));
    }
    EXPECT_GE(watched.size(), 8U) << "a box and a card per opening";
    for (const auto& w : watched) {
        if (w->object) g_object_remove_weak_pointer(G_OBJECT(w->object), &w->object);
    }
}

}  // namespace
}  // namespace bramet::test
