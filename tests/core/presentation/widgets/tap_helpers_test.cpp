/*
 * Wraps a child with rightClickAsLongPress, clicks it and counts who got the click: the long press
 * action or the child. The table covers both mouse buttons, a child that handles right clicks
 * itself, and a missing action, for which the child comes back unwrapped.
 */
#include <gtest/gtest.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/presentation/widgets/right_click_as_long_press.hpp"

namespace bramet {
namespace {

// A child that keeps its own right clicks.
class OwnRightClick : public Gtk::EventBox {
public:
    int presses = 0;
    OwnRightClick() {
        set_size_request(60, 30);
        add_events(Gdk::BUTTON_PRESS_MASK);
    }

protected:
    // Returning true ends the event here, so a wrapper around this child never sees the right
    // click; returning false for other buttons lets them travel on to the parents.
    bool on_button_press_event(GdkEventButton* event) override {
        if (event->button != 3) return false;
        ++presses;
        return true;
    }
};

TEST(RightClickAsLongPressTest, SecondaryButtonRunsTheLongPress) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        bool withAction;
        bool childTakesRightClicks;
        guint button;
        int longPresses, childPresses;
    };
    const Case cases[] = {
        {"right click", true, false, 3, 1, 0},
        {"left click is not a long press", true, false, 1, 0, 0},
        {"a child's own right click stays its own", true, true, 3, 0, 1},
        {"no action: the child as it is", false, true, 3, 0, 1},
    };
    for (const auto& c : cases) {
        int longPresses = 0;
        Gtk::Widget* child = nullptr;
        OwnRightClick* own = nullptr;
        if (c.childTakesRightClicks) {
            own = Gtk::make_managed<OwnRightClick>();
            child = own;
        } else {
            child = Gtk::make_managed<Gtk::Label>("Row");
        }
        std::function<void()> action;
        // Without this the function stays empty, which is how the helper is told that there is no
        // action.
        if (c.withAction) action = [&] { ++longPresses; };
        Gtk::Widget& wrapped = rightClickAsLongPress(*child, action);
        // An empty action must give back the very same widget; with an action the result is a
        // different widget around it.
        EXPECT_EQ(&wrapped == child, !c.withAction) << c.name;
        Gtk::Window window;
        window.add(wrapped);
        window.show_all();
        test::settle();
        // Where the pointer lands: the child's own window when it has one.
        test::click(own ? static_cast<Gtk::Widget&>(*own) : wrapped, 5, 5, c.button);
        EXPECT_EQ(longPresses, c.longPresses) << c.name;
        // Label rows have no counter of their own, so childPresses is checked just for the cases
        // that use OwnRightClick.
        if (own) {
            EXPECT_EQ(own->presses, c.childPresses) << c.name;
        }
    }
}

}  // namespace
}  // namespace bramet
