#pragma once

// Pointer and keyboard input as a person gives it: real events sent through
// the X server (XTest) at a widget's place on the screen, so GTK's own
// hit-testing picks the widget that gets them. A window-wide overlay that
// swallows clicks, a button drawn under a floating bar, a widget not yet
// allocated: the tests see what a person would see. Calling `clicked()` on a
// screen's widget skips all of that; keep it for tests of a component alone.
//
// The widget must be in a shown toplevel `Gtk::Window` (not an off-screen
// one) on the test's X server. Each GUI test binary runs on an X server of its
// own (tests/support/run_with_display.sh), so no other program's window can
// stand over the one under test. Main thread only.

#include <gdk/gdk.h>
#include <gtkmm/widget.h>

#include <string>

namespace bramet::test {

// Where a point of `widget` lies on the screen (root window coordinates).
struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// The point (x, y) of the widget's own allocation, on the screen. Lays the
// toplevel out first, so a widget just shown has its real size.
ScreenPoint screenPointOf(Gtk::Widget& widget, double x, double y);
// The middle of the widget, on the screen.
ScreenPoint screenCentreOf(Gtk::Widget& widget);

// Waits until the widget is mapped and holds still, as a click does first.
// False when it was destroyed meanwhile (a rebuilt page took it) or never
// showed; reports nothing, so a caller can look its button up again.
bool settles(Gtk::Widget& widget);

// Moves the pointer to the middle of `widget` and presses and releases
// `button` there. False (with a test failure) when the widget has no place on
// the screen: unmapped, unallocated, or in a window that is not shown.
bool clickAt(Gtk::Widget& widget, unsigned button = 1);
// The same at (x, y) inside the widget's allocation.
bool clickAt(Gtk::Widget& widget, double x, double y, unsigned button = 1);
// Two clicks in a row, as a double click.
bool doubleClickAt(Gtk::Widget& widget, unsigned button = 1);

// Press without release and release alone, for long presses and holds.
// A long press holds the button `holdMs` of real time, turning the loop.
bool pressAt(Gtk::Widget& widget, unsigned button = 1);
bool pressAt(Gtk::Widget& widget, double x, double y, unsigned button = 1);
void releaseButton(unsigned button = 1);
bool longPressAt(Gtk::Widget& widget, int holdMs = 800, unsigned button = 1);

// Moves the pointer to a point on the screen (motion events on the way are
// GTK's own) without pressing anything.
void movePointerTo(ScreenPoint point);

// Presses at `from`, moves in `steps` steps to `to` and releases there,
// turning the loop between steps (and waiting `pauseMs` of real time after
// each, for code that reacts to a held pointer over time, such as an edge
// scroll).
void dragFromTo(ScreenPoint from, ScreenPoint to, int steps = 12, int pauseMs = 0, unsigned button = 1);
bool dragFromTo(Gtk::Widget& from, Gtk::Widget& to, int steps = 12, int pauseMs = 0);

// Scroll wheel steps at the widget's middle: positive `clicks` scroll down.
bool scrollAt(Gtk::Widget& widget, int clicks);
// Wheel steps where the pointer is now (a held button stays held), turning
// the loop after each step: positive `clicks` scroll down.
void scrollHere(int clicks);

// Gives the keyboard focus to the widget's toplevel (as a click on its title
// bar would), then sends key presses to it.
void focusWindowOf(Gtk::Widget& widget);
// Presses and releases `keyval` with `modifiers` (GDK_CONTROL_MASK,
// GDK_SHIFT_MASK, GDK_MOD1_MASK) held, to the focused window.
void pressKey(guint keyval, guint modifiers = 0);
// Types `text` (UTF-8) key by key; characters without a key on the keyboard
// map are typed through a spare key given that symbol for the moment.
void typeText(const std::string& text);

// Turns the loop until every event sent so far has been handled.
void flushInput();

// Clicks the widget once it settles (as clickAt does). A screen rebuilt
// meanwhile drops it: the click then aims at the widget of the same name
// under `within` now, as a person presses the one on the screen. False (with
// a test failure) when none of that name is left.
bool clickAtNamedSibling(Gtk::Widget& widget, Gtk::Widget& within);

}  // namespace bramet::test
