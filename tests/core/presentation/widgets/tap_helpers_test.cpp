#include <atk/atk.h>
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "core/presentation/widgets/accessible_tap.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/presentation/widgets/right_click_as_long_press.hpp"

namespace bramet {
namespace {

// One key event (a press without its release is how a held key repeats).
void keyEvent(Gtk::Widget& widget, GdkEventType type, guint keyval) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(widget.gobj()))));
    event->key.send_event = TRUE;
    event->key.keyval = keyval;
    gdk_event_set_device(event, test::keyboardDevice());
    gtk_main_do_event(event);
    gdk_event_free(event);
}

struct TapInWindow {
    Gtk::Window window;
    Gtk::DrawingArea disc;
    int taps = 0;
    AccessibleTap* tap;

    explicit TapInWindow(AccessibleTap::Semantics semantics = {"Unselected", "", false}) {
        disc.set_size_request(48, 48);
        tap = Gtk::make_managed<AccessibleTap>(disc, [this] { ++taps; }, semantics);
        window.add(*tap);
        window.show_all();
        test::settle();
        test::activateWindow(*tap);
        tap->grab_focus();
    }
};

TEST(AccessibleTapTest, KeysRunTheActionOncePerPress) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        std::vector<std::pair<GdkEventType, guint>> events;
        int taps;
    };
    const Case cases[] = {
        {"Space", {{GDK_KEY_PRESS, GDK_KEY_space}, {GDK_KEY_RELEASE, GDK_KEY_space}}, 1},
        {"main Enter", {{GDK_KEY_PRESS, GDK_KEY_Return}, {GDK_KEY_RELEASE, GDK_KEY_Return}}, 1},
        {"held Space repeats its press",
         {{GDK_KEY_PRESS, GDK_KEY_space},
          {GDK_KEY_PRESS, GDK_KEY_space},
          {GDK_KEY_PRESS, GDK_KEY_space},
          {GDK_KEY_RELEASE, GDK_KEY_space}},
         1},
        {"two presses", {{GDK_KEY_PRESS, GDK_KEY_space}, {GDK_KEY_RELEASE, GDK_KEY_space},
                         {GDK_KEY_PRESS, GDK_KEY_space}, {GDK_KEY_RELEASE, GDK_KEY_space}}, 2},
        {"keypad Enter does nothing", {{GDK_KEY_PRESS, GDK_KEY_KP_Enter}, {GDK_KEY_RELEASE, GDK_KEY_KP_Enter}}, 0},
        {"a letter does nothing", {{GDK_KEY_PRESS, GDK_KEY_a}, {GDK_KEY_RELEASE, GDK_KEY_a}}, 0},
    };
    for (const auto& c : cases) {
        TapInWindow t;
        ASSERT_TRUE(t.tap->has_focus()) << c.name;
        for (const auto& [type, key] : c.events) keyEvent(*t.tap, type, key);
        EXPECT_EQ(t.taps, c.taps) << c.name;
    }
}

TEST(AccessibleTapTest, AClickAnywhereOnItTaps) {
    BRAMET_REQUIRE_GTK();
    TapInWindow t;
    test::click(*t.tap, 2, 2);
    test::click(*t.tap, 40, 40);
    EXPECT_EQ(t.taps, 2);
}

TEST(AccessibleTapTest, ScreenReadersSeeOneButtonWithLabelHintAndSelection) {
    BRAMET_REQUIRE_GTK();
    TapInWindow t({"Selected", "2", true});
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(t.tap->gobj()));
    EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_PUSH_BUTTON);
    EXPECT_STREQ(atk_object_get_name(accessible), "Selected");
    EXPECT_STREQ(atk_object_get_description(accessible), "2");
    auto stateOf = [&](AtkStateType state) {
        AtkStateSet* set = atk_object_ref_state_set(accessible);
        const bool has = atk_state_set_contains_state(set, state);
        g_object_unref(set);
        return has;
    };
    EXPECT_TRUE(stateOf(ATK_STATE_SELECTED));
    EXPECT_TRUE(stateOf(ATK_STATE_ENABLED));
    EXPECT_TRUE(stateOf(ATK_STATE_FOCUSABLE));

    t.tap->setSemantics({"Unselected", "", false});
    EXPECT_FALSE(stateOf(ATK_STATE_SELECTED));
    EXPECT_STREQ(atk_object_get_name(accessible), "Unselected");

    ASSERT_TRUE(ATK_IS_ACTION(accessible));
    EXPECT_EQ(atk_action_get_n_actions(ATK_ACTION(accessible)), 1);
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(accessible), 0));
    EXPECT_EQ(t.taps, 1) << "the assistive activation is the tap";
}

// A child that keeps its own right clicks.
class OwnRightClick : public Gtk::EventBox {
public:
    int presses = 0;
    OwnRightClick() {
        set_size_request(60, 30);
        add_events(Gdk::BUTTON_PRESS_MASK);
    }

protected:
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
        if (c.withAction) action = [&] { ++longPresses; };
        Gtk::Widget& wrapped = rightClickAsLongPress(*child, action);
        EXPECT_EQ(&wrapped == child, !c.withAction) << c.name;
        Gtk::Window window;
        window.add(wrapped);
        window.show_all();
        test::settle();
        // Where the pointer lands: the child's own window when it has one.
        test::click(own ? static_cast<Gtk::Widget&>(*own) : wrapped, 5, 5, c.button);
        EXPECT_EQ(longPresses, c.longPresses) << c.name;
        if (own) {
            EXPECT_EQ(own->presses, c.childPresses) << c.name;
        }
    }
}

}  // namespace
}  // namespace bramet
