/*
 * Runs a SnackBarHost inside a real GTK window, with a fake timer source in place of the clock, so
 * a bar ages when a test calls advance() and not while the test runs. The tests queue bars, keep
 * or listen to the controllers they get back, then end the bars by time, click, swipe, close() or
 * removeAll(). They then compare the recorded reasons, the text on screen, the queue length and
 * the timers left pending. A wrong order of closing, a second close or a forgotten timer shows up
 * in those records.
 */
#include "core/presentation/widgets/snack_bar_host.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "support/fake_timer_source.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;
using Reason = SnackBarClosedReason;

// Members are destroyed in reverse order, so the host goes before the window that holds it. A new
// one for each test or case gives it an empty queue and a clock of its own.
struct SnackHostInWindow {
    Gtk::Window window;
    SnackBarHost host;
    test::FakeTimerSource timers;
    SnackHostInWindow() {
        window.add(host);
        window.show_all();
        test::pumpPending();
    }
    std::shared_ptr<SnackBarController> show(std::string text, std::chrono::milliseconds duration = 4000ms,
                                             std::function<void()> onAction = {}) {
        SnackBar bar{.text = std::move(text), .duration = duration};
        // Label and callback are set together: a bar shown without a callback has no "Undo" for a
        // test to find and click.
        if (onAction) {
            bar.actionLabel = "Undo";
            bar.onAction = std::move(onAction);
        }
        return showAutoSnackBar(host, timers, std::move(bar));
    }
};

// A bar waiting behind another gets its whole time once it shows: counted
// from the call, a "… forgotten · Undo" queued behind a long message ran
// out unseen, and its Undo with it.
TEST(SnackBarHostTest, BarsQueueAndAQueuedBarsTimeStartsWhenItShows) {
    BRAMET_REQUIRE_GTK();
    SnackHostInWindow f;
    std::vector<std::pair<std::string, Reason>> closed;
    int undos = 0;
    auto first = f.show("First", 4000ms);
    auto second = f.show("Second", 3000ms, [&] { ++undos; });
    first->signalClosed().connect([&](Reason r) { closed.emplace_back("First", r); });
    second->signalClosed().connect([&](Reason r) { closed.emplace_back("Second", r); });
    EXPECT_EQ(f.host.currentText(), "First");
    // The count covers the waiting bars and leaves out the one on screen: two bars shown give 1.
    EXPECT_EQ(f.host.queued(), 1u);

    f.timers.advance(3000ms);  // the second's length, spent while it waits
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(f.host.queued(), 1u);
    // The clock is now at 4000 ms, so "First" runs out and "Second" starts its own 3000 ms from
    // here. Counted from the call, "Second" would have ended at 3000 ms, before it was ever seen.
    f.timers.advance(1000ms);
    EXPECT_EQ(closed, (std::vector<std::pair<std::string, Reason>>{{"First", Reason::timeout}}));
    EXPECT_EQ(f.host.currentText(), "Second");
    // 2900 of its 3000 ms are spent, so the bar is still up and its button can be clicked in the
    // last 100 ms.
    f.timers.advance(2900ms);
    ASSERT_EQ(f.host.currentText(), "Second") << "shown for its whole time";
    auto* action = dynamic_cast<Gtk::Button*>(test::findByName(f.host, "snack_bar_action"));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(test::clickAt(*action));
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(closed.back(), (std::pair<std::string, Reason>{"Second", Reason::action}));
    // The click came before the bar's time was up, so a count of zero means its timer was dropped
    // and not merely run out.
    EXPECT_EQ(f.timers.pending(), 0u);
    EXPECT_FALSE(f.host.get_visible());
}

// A bar closed while it waits never starts a timer, and the one behind it
// still gets its own whole time.
TEST(SnackBarHostTest, ABarClosedWhileItWaitsLeavesTheNextItsWholeTime) {
    BRAMET_REQUIRE_GTK();
    SnackHostInWindow f;
    auto first = f.show("First", 4000ms);
    auto second = f.show("Second", 4000ms);
    auto third = f.show("Third", 2000ms);
    second->close();
    EXPECT_EQ(second->reason(), Reason::hide);
    // "First" uses up its 4000 ms and the closed "Second" is passed over, so the 2000 ms of
    // "Third" start at this moment.
    f.timers.advance(4000ms);
    EXPECT_EQ(f.host.currentText(), "Third");
    // 1999 ms and then 1 ms pin the end to exactly 2000 ms after "Third" came up; one step of 2000
    // ms would not show a bar that closed early.
    f.timers.advance(1999ms);
    EXPECT_EQ(f.host.currentText(), "Third");
    f.timers.advance(1ms);
    EXPECT_EQ(third->reason(), Reason::timeout);
    EXPECT_EQ(f.timers.pending(), 0u);
}

TEST(SnackBarHostTest, ClosedByActionOrSwipeIsNotClosedAgainByItsTimer) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        std::function<void(SnackHostInWindow&)> act;
        Reason reason;
        int undos;
    };
    // A failed ASSERT returns from this lambda and not from the test, so the checks after c.act(f)
    // still run and name the case.
    const auto pressUndo = [](SnackHostInWindow& f) {
        auto* action = dynamic_cast<Gtk::Button*>(test::findByName(f.host, "snack_bar_action"));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(test::clickAt(*action));
    };
    const Case cases[] = {
        {"Undo", pressUndo, Reason::action, 1},
        {"swipe", [](SnackHostInWindow& f) { f.host.swipeCurrent(); }, Reason::swipe, 0},
        {"nothing", [](SnackHostInWindow&) {}, Reason::timeout, 0},
    };
    for (const auto& c : cases) {
        SnackHostInWindow f;
        int undos = 0;
        std::vector<Reason> reasons;
        auto bar = f.show("Song deleted", 4000ms, [&] { ++undos; });
        bar->signalClosed().connect([&](Reason r) { reasons.push_back(r); });
        f.timers.advance(1000ms);
        c.act(f);
        // The clock goes to 11,000 ms, far past the bar's 4000, so a timer left over from an
        // earlier close would fire here.
        f.timers.advance(10'000ms);
        // The whole list is compared, so a second close fails the case even when the first reason
        // was right.
        EXPECT_EQ(reasons, std::vector<Reason>{c.reason}) << c.name;
        EXPECT_EQ(undos, c.undos) << c.name;
        EXPECT_EQ(f.timers.pending(), 0u) << c.name;
    }
}

TEST(SnackBarHostTest, TheSecondButtonDismissesFirstAndLeavesTheActionUntouched) {
    BRAMET_REQUIRE_GTK();
    SnackHostInWindow f;
    std::vector<std::string> calls;
    // No duration is given here, so the bar takes the default of SnackBar.
    auto bar = showAutoSnackBar(f.host, f.timers,
                                {.text = "Bramet 1.5.0 is available",
                                 .actionLabel = "Download",
                                 .onAction = [&] { calls.push_back("download"); },
                                 .detail = "Faster search",
                                 .secondaryLabel = "Not now",
                                 .onSecondary = [&] { calls.push_back("not now"); }});
    // The signal writes into the same list as the two button callbacks, which makes the order
    // between them visible.
    bar->signalClosed().connect([&](Reason r) {
        calls.push_back(r == Reason::dismiss ? "closed: dismiss" : "closed: other");
    });
    auto* detail = dynamic_cast<Gtk::Label*>(test::findByName(f.host, "snack_bar_detail"));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->get_text(), "Faster search");
    EXPECT_EQ(detail->get_lines(), 2);
    auto* secondary = dynamic_cast<Gtk::Button*>(test::findByName(f.host, "snack_bar_secondary"));
    ASSERT_NE(secondary, nullptr);
    ASSERT_TRUE(test::clickAt(*secondary));
    secondary = nullptr;  // gone with the bar
    f.timers.advance(60'000ms);
    // The bar reports its closing before the second button's callback runs, and "download" is
    // absent. A minute of fake time has added nothing either.
    EXPECT_EQ(calls, (std::vector<std::string>{"closed: dismiss", "not now"}));
    EXPECT_TRUE(f.host.currentText().empty());
}

TEST(SnackBarHostTest, TheNextBarShowsWhenOneCloses) {
    BRAMET_REQUIRE_GTK();
    SnackHostInWindow f;
    auto first = f.show("First");
    // The controller is dropped at once, yet the bar must keep its place in the queue and come up
    // when "First" closes.
    f.show("Second");
    first->close();
    EXPECT_EQ(first->reason(), Reason::hide);
    EXPECT_EQ(f.host.currentText(), "Second");
    EXPECT_TRUE(f.host.get_visible());
}

// The window going: every bar closes as removed while the host still lives,
// the waiting ones first, and nothing new comes up on screen meanwhile.
TEST(SnackBarHostTest, RemoveAllClosesWaitingBarsThenTheShownOne) {
    BRAMET_REQUIRE_GTK();
    SnackHostInWindow f;
    std::vector<std::pair<std::string, Reason>> closed;
    for (const char* text : {"First", "Second", "Third"}) {
        // text is captured by value because the loop variable is gone by the time the bars close;
        // closed outlives the loop and is taken by reference.
        f.show(text)->signalClosed().connect([&closed, text](Reason r) { closed.emplace_back(text, r); });
    }
    f.host.removeAll();
    // Waiting bars go in queue order and the shown one last. Were "First" closed while others
    // still waited, the next of them would have a free place to come up in.
    EXPECT_EQ(closed, (std::vector<std::pair<std::string, Reason>>{
                          {"Second", Reason::remove}, {"Third", Reason::remove}, {"First", Reason::remove}}));
    EXPECT_EQ(f.host.current(), nullptr);
    EXPECT_EQ(f.host.queued(), 0u);
    EXPECT_FALSE(f.host.get_visible());
    f.timers.advance(4000ms);
    EXPECT_EQ(closed.size(), 3u) << "a removed bar is not closed again by its timer";
}

}  // namespace
}  // namespace bramet
