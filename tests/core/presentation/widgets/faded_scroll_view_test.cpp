/*
 * Checks the fade at the top of a scrolled view twice over: as arithmetic on the fade's stop, and
 * as the alpha of pixels drawn from a real widget. The widget tests skip without a display. They
 * settle the main loop before each reading, because alphaAt draws the view with the allocation and
 * scroll position it has at that moment.
 */
#include "core/presentation/widgets/faded_scroll_view.hpp"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "core/presentation/widgets/gtk_test_support.hpp"

namespace bramet {
namespace {

TEST(FadedScrollViewTest, MaskTurnsOpaqueAtTheFadeHeight) {
    struct Case {
        double fade, height, stop;
    };
    // The stop is fade divided by height, held to at most 1: 24 / 480 gives 0.05, while 24 / 10
    // would be 2.4 and becomes 1.
    const Case cases[] = {
        {24, 480, 0.05}, {24, 48, 0.5}, {24, 24, 1}, {24, 10, 1},  // clamped
        {24, 0, 1},                                                 // no height counts as 1
        {24, -5, 1}, {0, 100, 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(fadeStop(c.fade, c.height), c.stop) << c.fade << "/" << c.height;
}

TEST(FadedScrollViewTest, RowsUnderTheBarFadeOut) {
    BRAMET_REQUIRE_GTK();
    Gtk::Window window;
    window.set_default_size(200, 300);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* body = Gtk::make_managed<Gtk::DrawingArea>();  // an opaque filled body
    // Far taller than the 300-pixel window, so there is enough range to scroll to 200.
    body->set_size_request(200, 1000);
    body->signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
        cr->set_source_rgb(0.2, 0.4, 0.6);
        cr->paint();
        return true;
    });
    column->pack_start(*body);
    FadedScrollView view(*column);
    window.add(view);
    window.show_all();
    test::settle();
    // Scrolled so the body fills the area from its top edge.
    view.scrolled().get_vadjustment()->set_value(200);
    test::settle();
    // The bar's 48 pixels stay clear: the area starts below them.
    for (int y : {0, 24, 40, 47}) EXPECT_LT(test::alphaAt(view, 100, y), 0.05) << "nothing behind the bar at " << y;
    EXPECT_LT(test::alphaAt(view, 100, 48), 0.05) << "clear at the area's top edge";
    EXPECT_GT(test::alphaAt(view, 100, 48 + 12), 0.3);
    EXPECT_LT(test::alphaAt(view, 100, 48 + 12), 0.7);
    EXPECT_GT(test::alphaAt(view, 100, 48 + 30), 0.95) << "opaque below the fade";
}

TEST(FadedScrollViewTest, ZeroHeightDrawsWithoutFailing) {
    BRAMET_REQUIRE_GTK();
    Gtk::Window window;
    auto* empty = Gtk::make_managed<Gtk::Box>();
    FadedScrollView view(*empty, 48, 24);
    view.set_size_request(100, 0);
    window.add(view);
    window.show_all();
    test::settle();
    // alphaAt makes its surface at least one pixel high, so (0, 0) can be read even from a view
    // without height. The alpha is not compared; only an exception fails here.
    EXPECT_NO_THROW(test::alphaAt(view, 0, 0));
}

}  // namespace
}  // namespace bramet
